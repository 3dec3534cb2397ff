#pragma once

#include <cstddef>
#include <cstdint>

namespace davoravevor {

struct Size {
  int width = 0;
  int height = 0;

  bool IsEmpty() const { return width <= 0 || height <= 0; }
  size_t GetArea() const { return static_cast<size_t>(width) * height; }
  bool operator==(const Size&) const = default;
};

struct Point {
  int x = 0;
  int y = 0;
};

struct Rect {
  Point origin;
  Size size;
};

// Somebody else's pixels, as the bytes blue, green, red and alpha, in rows from the top down without gaps.
struct Canvas {
  static constexpr int kPixelBytes = 4;

  uint8_t* pixels = nullptr;
  Size size;

  int GetStride() const { return size.width * kPixelBytes; }
  uint8_t* GetRow(int y) const { return pixels + static_cast<size_t>(y) * GetStride(); }
};

}  // namespace davoravevor
