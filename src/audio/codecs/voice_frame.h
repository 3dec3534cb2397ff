#pragma once

#include "kits/voice/voice_engine.h"
#include "platform/bytes.h"

namespace davoravevor {

// Calls `visit(Bytes frame)` for each `HisVoiceFrame` of a payload, up to the first that has no header or is cut
// short. Gives the bytes that are left.
template <typename Visit>
Bytes ForEachVoiceFrame(Bytes payload, Visit&& visit) {
  while (HasVoiceHeader(payload) && VoiceFrameBytes(payload) <= payload.size()) {
    const Bytes frame = payload.first(VoiceFrameBytes(payload));
    payload = payload.subspan(frame.size());
    visit(frame);
  }
  return payload;
}

// The length of a frame whose header counts its words in both of its last bytes, as live streams may. The caller has
// checked HasVoiceHeader.
inline size_t LongVoiceFrameBytes(Bytes header) {
  return kVoiceHeaderBytes + 2 * size_t{Load<uint16_t>(header, 2)};
}

}  // namespace davoravevor
