#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kits/video_device/video_device.h"

namespace davoravevor {

// The surfaces that FFmpeg decodes into. It must outlive the frames that it has filled.
class CSurfacePool {
 public:
  // Replaces the surfaces. After a failure there are none.
  bool Create(VideoDecoderService& service, Size size, int count);
  void Clear();
  std::vector<VideoSurface*> GetSurfaces() const;

  // Lends a frame the free surface that was lent longest ago, since the device may still be reading a more recent one.
  // It comes back with the frame's last reference. 0 or AVERROR(ENOMEM).
  int Lend(AVCodecContext* context, AVFrame* frame);
  // Null for a frame that isn't from this pool.
  VideoSurface* GetSurfaceOf(const AVFrame& frame) const;

 private:
  struct Slot {
    std::unique_ptr<VideoSurface> surface;
    bool used = false;
    uint64_t age = 0;  // 0 until it is first lent
  };

  static void Dxva2ReleaseBuffer(void* slot, uint8_t* data);

  std::vector<Slot> slots_;
  uint64_t last_age_ = 0;
};

}  // namespace davoravevor
