/*
 * Keeps the state of one recording and passes its pictures, sound and text to an Mp4File, with
 * times turned from milliseconds into microseconds. The video track is added with the first
 * accepted key frame, and text times are summed up from the gaps between lines. Calls that need
 * the file return early while there is none.
 */
#include "kits/mp4/muxlet.h"

#include <memory>
#include <new>

#include "platform/mp4_file.h"

namespace davoravevor {

struct Muxlet {
  std::unique_ptr<Mp4File> file;
  int fps = 0;
  bool has_picture = false;
  int64_t last_gps_ms = 0;
};

namespace {

bool HasFile(const Muxlet* handle) {
  return handle && handle->file;
}

}  // namespace

Muxlet* MuxletInit() {
  return new (std::nothrow) Muxlet;
}

bool MuxletCreateFile(Muxlet* handle, const std::string& path, uint32_t, uint32_t, uint32_t, int fps) {
  if (!handle || handle->file) return false;
  handle->file = Mp4File::Create(path, Mp4Codec::kH265);
  handle->fps = fps;
  return HasFile(handle);
}

bool MuxletWriteVideo2File(Muxlet* handle, Bytes frame, bool key, uint32_t ms) {
  if (!HasFile(handle)) return false;
  if (!handle->has_picture) {
    // has_picture stays false when this fails, so the next key frame tries again.
    if (!key || !handle->file->AddVideoTrack(frame, 0, 0, handle->fps)) return false;
    handle->has_picture = true;
    ms = 0;
  }
  return handle->file->WriteVideo(frame, int64_t{ms} * 1000, key);
}

// Either kind is told by its first bytes, since no raw frame begins with the sync word.
bool MuxletWriteAudio2File(Muxlet* handle, Bytes frame, int64_t ms, uint32_t rate, uint32_t channels, MuxletAudioKind) {
  // The limits keep the multiplication by 1000 well within 64 bits.
  if (!HasFile(handle) || ms < INT32_MIN || ms > UINT32_MAX) return false;
  return handle->file->WriteAudio(AacConfig::LowComplexity(rate, channels), frame, ms * 1000);
}

void MuxletExpectAudio(Muxlet* handle, uint32_t rate, uint32_t channels) {
  if (HasFile(handle)) handle->file->ExpectAudio(AacConfig::LowComplexity(rate, channels));
}

bool MuxletWriteGps2File(Muxlet* handle, std::string_view text, uint32_t ms) {
  // The total is tested before the addition: it is then below 2^32 and grows by less than 2^32, so
  // it can't overflow. Gaps of 1000 and 500 put two lines at 1000 and 1500 ms.
  if (!HasFile(handle) || handle->last_gps_ms > UINT32_MAX) return false;
  handle->last_gps_ms += ms;
  return handle->file->WriteText(text, handle->last_gps_ms * 1000);
}

bool MuxletSaveFile(Muxlet* handle) {
  return HasFile(handle) && handle->file->Finish();
}

bool MuxletFileUnfinished(const Muxlet* handle) {
  return HasFile(handle) && handle->file->unfinished();
}

void MuxletExit(Muxlet* handle) {
  delete handle;
}

}  // namespace davoravevor
