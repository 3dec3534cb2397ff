/*
 * Checks and describes planar 4:2:0 frames, and allocates them from a pool of equal buffers, each
 * holding all three planes. A picture that needs another buffer size replaces the pool; buffers
 * still in use keep the old one alive until they return.
 */
#include "platform/frame_pool.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace davoravevor {
namespace {

constexpr int kRowAlignment = 64;  // for vector instructions, which may also run this far past the last row

}  // namespace

bool IsI420(const AVFrame& frame) {
  // The view has one stride for both chroma planes, so theirs must agree.
  return (frame.format == AV_PIX_FMT_YUV420P || frame.format == AV_PIX_FMT_YUVJ420P) && frame.linesize[0] > 0 &&
         frame.linesize[1] > 0 && frame.linesize[1] == frame.linesize[2];
}

YuvView ViewOf(const AVFrame& frame) {
  return {frame.data[0], frame.linesize[0], frame.data[1],
          frame.data[2], frame.linesize[1], {frame.width, frame.height}};
}

bool CFramePool::Allocate(AVFrame* frame, int width, int height) {
  const int picture_size = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width, height, kRowAlignment);
  if (picture_size <= 0) return false;
  // For 1920x1080, 3,110,400 bytes of planes and 64 spare make 3,110,464.
  if (const size_t size = static_cast<size_t>(picture_size) + kRowAlignment; !pool_ || size != buffer_size_) {
    // Zeroed only when first made; a recycled buffer still holds its last picture.
    pool_.reset(av_buffer_pool_init(size, av_buffer_allocz));
    buffer_size_ = size;
  }
  if (!pool_ || !(frame->buf[0] = av_buffer_pool_get(pool_.get()))) return false;

  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data, AV_PIX_FMT_YUV420P, width, height,
                       kRowAlignment);
  return true;
}

}  // namespace davoravevor
