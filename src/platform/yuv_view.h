#pragma once

#include <cstdint>

#include "platform/canvas.h"

namespace davoravevor {

// Somebody else's planar YUV 4:2:0 picture. U and V share a stride and have half the size, rounded up.
struct YuvView {
  const uint8_t* y = nullptr;
  int y_stride = 0;
  const uint8_t* u = nullptr;
  const uint8_t* v = nullptr;
  int uv_stride = 0;
  Size size;
};

constexpr Size ChromaSizeOf(Size size) {
  return {(size.width + 1) / 2, (size.height + 1) / 2};
}

}  // namespace davoravevor
