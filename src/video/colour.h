#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/yuv_view.h"

// From planar 4:2:0 to RGB, with the coefficients of BT.601 for limited range.
namespace davoravevor {

// What a sample adds to each channel, scaled by 2 to the power of kYuvTableShift.
struct YuvTables {
  std::array<int32_t, 256> y, v_to_r, u_to_g, v_to_g, u_to_b;
};
inline constexpr int kYuvTableShift = 13;

// Fills the tables at the first call.
const YuvTables& InitYuvTables();

// Writes blue, green and red bytes into rows that are `out_width` pixels apart. A negative height turns the picture
// upside down. An odd last column or row is left untouched.
void I420ToRgb24(uint8_t* out, size_t out_width, const YuvView& source);

// The row that a conversion reads for its `row`th: counted from the bottom when `height` is negative.
constexpr size_t SourceRow(int row, int height) {
  return height < 0 ? -height - 1 - row : row;
}

constexpr uint8_t ClampChannel(int32_t scaled) {
  return static_cast<uint8_t>(std::clamp(scaled >> kYuvTableShift, 0, 255));
}

// The frame of every conversion to RGB. A fresh `Writer` gets the still scaled channels of each row's pixels.
template <typename Writer>
void ConvertToRgb(uint8_t* out, size_t out_width, const YuvView& source) {
  const auto [width, height] = source.size;
  const YuvTables& tables = InitYuvTables();
  for (int row = 0; row < std::abs(height) / 2 * 2; ++row) {
    const uint8_t* y = source.y + SourceRow(row, height) * source.y_stride;
    const size_t chroma_row = SourceRow(row / 2, height / 2) * source.uv_stride;
    uint8_t* pixel = out + row * out_width * Writer::kPixelBytes;
    Writer writer;
    for (int column = 0; column < width / 2 * 2; ++column, pixel += Writer::kPixelBytes) {
      const uint8_t u = source.u[chroma_row + column / 2], v = source.v[chroma_row + column / 2];
      const int32_t luma = tables.y[y[column]];
      writer.Put(pixel, luma + tables.u_to_b[u], luma - tables.u_to_g[u] - tables.v_to_g[v], luma + tables.v_to_r[v]);
    }
  }
}

// Blue, green and red bytes, and a zero when a pixel has four.
template <size_t bytes>
struct BgrWriter {
  static constexpr size_t kPixelBytes = bytes;

  void Put(uint8_t* pixel, int32_t blue, int32_t green, int32_t red) {
    pixel[0] = ClampChannel(blue);
    pixel[1] = ClampChannel(green);
    pixel[2] = ClampChannel(red);
    if constexpr (bytes == 4) pixel[3] = 0;
  }
};

}  // namespace davoravevor
