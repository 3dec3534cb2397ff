// Play handles, and the snapshot that needs no player.

#include "foundation/handle.h"
#include "player/play_handle.h"
#include "video/vdec_h264.h"

using namespace davoravevor;

int ZOVORURE_OpenPlayHandle(PlayHandle** handle) {
  return OpenHandle(handle, [](PlayHandle&) { return true; });
}

int ZOVORURE_ClosePlayHandle(PlayHandle* handle) {
  return Guarded(handle, [](PlayHandle& record) {
    if (record.player) {
      if (record.player->IsCalledBack()) return ZOVORURE_ERROR;
      record.player->Close();  // while the handle still stands, since callbacks may use it until they have ended
    }
    delete &record;
    return ZOVORURE_OK;
  });
}

int ZOVORURE_OpenFile(PlayHandle* handle, const char* path, uint32_t display_option) {
  return Barrier([&, name = __func__] {
    if (!handle || handle->player || !path) {
      Log(kLogTrace, "%s FAIL", name);
      return ZOVORURE_ERROR;
    }
    Log(kLogTrace, "%s SUC111", name);
    auto player = std::make_unique<CPlayerFile>();
    player->OpenFile(path, display_option);  // a failure is reported by the calls that need the file
    handle->player = std::move(player);
    Log(kLogTrace, "%s SUC111", name);
    return ZOVORURE_OK;
  });
}

int ZOVORURE_OpenStream(PlayHandle* handle, uint64_t, uint32_t, uint32_t video_queue_bytes, uint32_t display_option) {
  return Guarded(handle, [&](PlayHandle& record) {
    if (record.player) return ZOVORURE_ERROR;
    auto player = std::make_unique<CPlayerStream>();
    player->OpenStream(video_queue_bytes, display_option);
    record.player = std::move(player);
    return ZOVORURE_OK;
  });
}

int ZOVORURE_IFrameToBMP(const void* frame, uint32_t length, const char* path) {
  if (!frame || !path) return ZOVORURE_ERROR;
  return Barrier([&] {
    CVDECH264 decoder;
    const bool decoded = decoder.InitDecoder() && decoder.DecodeIFrame(ToBytes(frame, length));
    return decoded && decoder.CaptureBMP(path) ? ZOVORURE_OK : ZOVORURE_ERROR;
  });
}
