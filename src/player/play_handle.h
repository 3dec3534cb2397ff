#pragma once

#include <memory>

#include "player/file_player.h"
#include "player/stream_player.h"

// What the host addresses a player by. It gets one player in its life, whose class is the handle's kind.
struct PlayHandle {
  std::unique_ptr<davoravevor::CBasePlayer> player;
};

namespace davoravevor {

// Each gives null for a null handle, an empty one, and one of another kind.

inline CBasePlayer* GetPlayer(PlayHandle* handle) {
  return handle ? handle->player.get() : nullptr;
}

inline CPlayerStream* GetStreamPlayer(PlayHandle* handle) {
  return dynamic_cast<CPlayerStream*>(GetPlayer(handle));
}

inline CPlayerFile* GetFilePlayer(PlayHandle* handle) {
  return dynamic_cast<CPlayerFile*>(GetPlayer(handle));
}

// A host reads the signed colour controls through unsigned pointers, as their bits.
inline int32_t* AsSigned(uint32_t* value) {
  return reinterpret_cast<int32_t*>(value);
}

}  // namespace davoravevor
