#pragma once

#include <memory>

#include "platform/ffmpeg.h"
#include "platform/yuv_view.h"

namespace davoravevor {

// Whether a YuvView can describe the frame.
bool IsI420(const AVFrame& frame);
YuvView ViewOf(const AVFrame& frame);

// Hands out 8-bit 4:2:0 planes and takes them back when their last reference goes, on any thread. They may outlive it.
class CFramePool {
 public:
  // Gives an empty frame planes of this size. False when memory runs out.
  bool Allocate(AVFrame* frame, int width, int height);

 private:
  std::unique_ptr<AVBufferPool, FFmpegDeleter> pool_;
  size_t buffer_size_ = 0;
};

}  // namespace davoravevor
