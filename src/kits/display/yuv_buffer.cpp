#include "kits/display/yuv_buffer.h"

#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

namespace davoravevor {

void YuvBuffer::Copy(const YuvView& source) {
  Scale(source, source.size, false);
}

void YuvBuffer::Scale(const YuvView& source, Size size, bool smooth) {
  Resize(size);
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

void YuvBuffer::Resize(Size size) {
  bytes_.resize(size.GetArea() + 2 * ChromaSizeOf(size).GetArea());
  size_ = size;
}

}  // namespace davoravevor
