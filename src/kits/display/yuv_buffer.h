#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/yuv_view.h"

namespace davoravevor {

// A 4:2:0 picture in one block without gaps: Y, then U, then V. Its storage is kept from picture to picture.
class YuvBuffer {
 public:
  void Copy(const YuvView& source);
  // With `smooth` every source pixel counts when shrinking, at about three times the cost.
  void Scale(const YuvView& source, Size size, bool smooth);
  void MirrorLeftRight(const YuvView& source);

  YuvView GetView() { return {GetY().data(), size_.width, GetU().data(), GetV().data(), GetChromaStride(), size_}; }
  std::span<const uint8_t> GetBytes() const { return bytes_; }
  std::span<uint8_t> GetY() { return {bytes_.data(), size_.GetArea()}; }
  std::span<uint8_t> GetU() { return {bytes_.data() + size_.GetArea(), ChromaSizeOf(size_).GetArea()}; }
  std::span<uint8_t> GetV() { return {GetU().data() + GetU().size(), GetU().size()}; }

 private:
  void Resize(Size size);
  void TakeEveryThird(const uint8_t* from, int from_stride, uint8_t* to, Size size);
  int GetChromaStride() const { return ChromaSizeOf(size_).width; }

  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> discarded_;
  Size size_;
};

}  // namespace davoravevor
