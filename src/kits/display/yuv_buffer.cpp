#include "kits/display/yuv_buffer.h"

#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

namespace davoravevor {

void YuvBuffer::Copy(const YuvView& source) {
  Scale(source, source.size, false);
}

void YuvBuffer::Scale(const YuvView& source, Size size, bool smooth) {
  Resize(size);
  if (!smooth && source.size == Size{size.width * 3, size.height * 3} && size.width % 2 == 0 && size.height % 2 == 0) {
    TakeEveryThird(source.y, source.y_stride, GetY().data(), size);
    TakeEveryThird(source.u, source.uv_stride, GetU().data(), ChromaSizeOf(size));
    TakeEveryThird(source.v, source.uv_stride, GetV().data(), ChromaSizeOf(size));
    return;
  }
  // For exactly a quarter, libyuv's box filter is the faster one too.
  const bool box = smooth || source.size == Size{size.width * 4, size.height * 4};
  libyuv::I420Scale(source.y, source.y_stride, source.u, source.uv_stride, source.v, source.uv_stride,
                    source.size.width, source.size.height, GetY().data(), size.width, GetU().data(), GetChromaStride(),
                    GetV().data(), GetChromaStride(), size.width, size.height,
                    box ? libyuv::kFilterBox : libyuv::kFilterBilinear);
}

void YuvBuffer::MirrorLeftRight(const YuvView& source) {
  Resize(source.size);
  libyuv::I420Mirror(source.y, source.y_stride, source.u, source.uv_stride, source.v, source.uv_stride, GetY().data(),
                     size_.width, GetU().data(), GetChromaStride(), GetV().data(), GetChromaStride(), size_.width,
                     size_.height);
}

// Bilinear scaling to exactly a third (1080p in a 3 x 3 grid) comes down to the middle sample of each nine, which
// libyuv's scaler picks one by one. Its splitting of RGB picks the same samples as "green", with vector instructions.
void YuvBuffer::TakeEveryThird(const uint8_t* from, int from_stride, uint8_t* to, Size size) {
  discarded_.resize(size.width);
  libyuv::SplitRGBPlane(from + from_stride, 3 * from_stride, discarded_.data(), 0, to, size.width, discarded_.data(), 0,
                        size.width, size.height);
}

void YuvBuffer::Resize(Size size) {
  bytes_.resize(size.GetArea() + 2 * ChromaSizeOf(size).GetArea());
  size_ = size;
}

}  // namespace davoravevor
