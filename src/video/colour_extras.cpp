/*
 * Converts pictures between planar 4:2:0 and packed RGB or YUV. Packed sources go through
 * ForEachBlock, which walks blocks of 2 x 2 pixels and hands the rows and target samples of each
 * to a lambda. Output to RGB reuses ConvertToRgb with a writer for the pixel format, and output to
 * packed YUV has a loop of its own. Where both sides are planar, the planes are copied row by row.
 * The public functions choose the reader, writer or byte layout and settle the sign of the height.
 */
#include "video/colour_extras.h"

namespace davoravevor {
namespace {

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
};

Rgb ReadBgr(const uint8_t* pixel) {
  return {pixel[2], pixel[1], pixel[0]};
}

template <int green_bits>
Rgb ReadRgb16(const uint8_t* pixel) {
  // Each channel moves to the top of eight bits with zeros below, so white in 565 reads as 248,
  // 252, 248. The masks drop the bits of higher fields, and for 555 also the unused top bit.
  const int word = pixel[0] | pixel[1] << 8;
  return {(word >> (5 + green_bits) << 3) & 0xFF, (word >> 5 << (8 - green_bits)) & 0xFF, (word << 3) & 0xFF};
}

template <int green_bits>
struct Rgb16Writer {
  static constexpr size_t kPixelBytes = 2;

  // The low bits of a channel go into the next pixel's sum.
  static int Channel(int32_t scaled, int* carry) {
    scaled += *carry;
    *carry = (scaled >> kYuvTableShift) & 7;
    return ClampChannel(scaled);
  }

  void Put(uint8_t* pixel, int32_t blue, int32_t green, int32_t red) {
    // Each channel loses its low bits and moves to its field. In 565 a full red of 255 becomes 31
    // in bits 11 to 15, and a full green becomes 63 in bits 5 to 10.
    const int word = Channel(red, &carry.red) >> 3 << (5 + green_bits) |
                     Channel(green, &carry.green) >> (8 - green_bits) << 5 | Channel(blue, &carry.blue) >> 3;
    pixel[0] = static_cast<uint8_t>(word);
    pixel[1] = static_cast<uint8_t>(word >> 8);
  }

  // Starts at zero in each row, because ConvertToRgb makes a new writer per row.
  Rgb carry;
};

// Calls `convert(upper, lower, y, u, v)` with the first source pixel in both rows of each block, and its target
// samples.
template <typename Convert>
void ForEachBlock(const I420Target& target, const uint8_t* source, size_t pixel_bytes, Size size, Convert convert) {
  const auto [width, height] = size;
  // An odd last row has no partner and is skipped: a height of 5 gives blocks at rows 0 and 2.
  for (int row = 0; row + 1 < std::abs(height); row += 2) {
    // Upper and lower are meant as in the target. With a height of -4, the first block takes
    // source row 3 as upper and row 2 as lower.
    const uint8_t* upper = source + SourceRow(row, height) * width * pixel_bytes;
    const uint8_t* lower = source + SourceRow(row + 1, height) * width * pixel_bytes;
    const size_t chroma_row = row / 2 * (target.y_stride / 2);
    for (int column = 0; column + 1 < width; column += 2) {
      convert(upper + column * pixel_bytes, lower + column * pixel_bytes, target.y + row * target.y_stride + column,
              target.u + chroma_row + column / 2, target.v + chroma_row + column / 2);
    }
  }
}

void RgbToI420(const I420Target& target, const uint8_t* source, size_t pixel_bytes, Rgb (*read)(const uint8_t*),
               Size size) {
  ForEachBlock(target, source, pixel_bytes, size,
               [&](const uint8_t* upper, const uint8_t* lower, uint8_t* y, uint8_t* u, uint8_t* v) {
                 // Luma is computed for each pixel, chroma once from the sum of all four. The sum
                 // isn't divided by 4 first: the shift by 10 does that together with the
                 // coefficients' scale of 256, so precision is lost only once. Four pure blue
                 // pixels sum to 1020, and 112 * 1020 >> 10 is 111, which makes U 239.
                 Rgb sum;
                 for (const size_t corner : {0, 1, 2, 3}) {
                   // Corners 0 and 1 are the upper row's pixels, 2 and 3 the lower row's.
                   const auto [red, green, blue] = read((corner < 2 ? upper : lower) + corner % 2 * pixel_bytes);
                   // The offset of 16 gives limited range: black becomes 16, and white (220 * 255
                   // >> 8) + 16 = 235.
                   y[corner / 2 * target.y_stride + corner % 2] = ((66 * red + 129 * green + 25 * blue) >> 8) + 16;
                   sum = {sum.red + red, sum.green + green, sum.blue + blue};
                 }
                 *u = ((-38 * sum.red - 74 * sum.green + 112 * sum.blue) >> 10) + 128;
                 *v = ((112 * sum.red - 94 * sum.green - 18 * sum.blue) >> 10) + 128;
               });
}

// Where the first Y and the U stand in the four bytes of two pixels. The second Y and the V stand two bytes on.
struct PackedLayout {
  size_t y;
  size_t u;
};
constexpr PackedLayout kYuy2 = {0, 1}, kUyvy = {1, 0};

void PackedToI420(PackedLayout at, const I420Target& target, const uint8_t* source, Size size) {
  ForEachBlock(target, source, 2, size,
               [&](const uint8_t* upper, const uint8_t* lower, uint8_t* y, uint8_t* u, uint8_t* v) {
                 // The packed formats carry chroma for every row, the planar one for every second.
                 // So luma is copied as it is, while U and V become the mean of both rows, rounded
                 // down: 100 and 103 give 101.
                 for (const size_t column : {0, 1}) {
                   y[column] = upper[at.y + 2 * column];
                   y[target.y_stride + column] = lower[at.y + 2 * column];
                 }
                 *u = (upper[at.u] + lower[at.u]) >> 1;
                 *v = (upper[at.u + 2] + lower[at.u + 2]) >> 1;
               });
}

void I420ToPacked(PackedLayout at, uint8_t* out, size_t out_width, const YuvView& source) {
  const auto [width, height] = source.size;
  for (int row = 0; row < std::abs(height) / 2 * 2; ++row) {
    const uint8_t* y = source.y + SourceRow(row, height) * source.y_stride;
    // Two output rows share one chroma row. Halving the height keeps its sign, so chroma is turned
    // over together with luma: at a height of -4, rows 0 and 1 read luma rows 3 and 2, and both
    // read chroma row 1.
    const size_t chroma_row = SourceRow(row / 2, height / 2) * source.uv_stride;
    uint8_t* pair = out + row * out_width * 2;
    for (int column = 0; column < width / 2; ++column, pair += 4) {
      pair[at.y] = y[2 * column];
      pair[at.y + 2] = y[2 * column + 1];
      pair[at.u] = source.u[chroma_row + column];
      pair[at.u + 2] = source.v[chroma_row + column];
    }
  }
}

// Goes row by row because the strides may differ. Bytes between `width` and the output stride are
// left untouched.
void CopyRows(uint8_t* out, size_t out_stride, const uint8_t* in, size_t in_stride, int width, int height) {
  for (int row = 0; row < std::abs(height); ++row) {
    std::copy_n(in + SourceRow(row, height) * in_stride, width, out + row * out_stride);
  }
}

void CopyPlanes(const I420Target& target, const YuvView& source) {
  const auto [width, height] = source.size;
  CopyRows(target.y, target.y_stride, source.y, source.y_stride, width, height);
  CopyRows(target.u, target.y_stride / 2, source.u, source.uv_stride, width / 2, height / 2);
  CopyRows(target.v, target.y_stride / 2, source.v, source.uv_stride, width / 2, height / 2);
}

}  // namespace

void Rgb555ToI420(const I420Target& target, const uint8_t* source, Size size) {
  RgbToI420(target, source, 2, ReadRgb16<5>, size);
}

void Rgb565ToI420(const I420Target& target, const uint8_t* source, Size size) {
  RgbToI420(target, source, 2, ReadRgb16<6>, size);
}

void Rgb24ToI420(const I420Target& target, const uint8_t* source, Size size) {
  // The source is stored bottom-up, so a positive height must be read from its last row to give a
  // top-down target. A negative height cancels this and is read in stored order.
  RgbToI420(target, source, 3, ReadBgr, {size.width, -size.height});
}

void Rgb32ToI420(const I420Target& target, const uint8_t* source, Size size) {
  RgbToI420(target, source, 4, ReadBgr, {size.width, -size.height});
}

void Yuy2ToI420(const I420Target& target, const uint8_t* source, Size size) {
  PackedToI420(kYuy2, target, source, size);
}

void UyvyToI420(const I420Target& target, const uint8_t* source, Size size) {
  PackedToI420(kUyvy, target, source, size);
}

void I420BufferToPlanes(const I420Target& target, const uint8_t* source, Size size) {
  // Offsets need the number of rows without a sign, while `size` keeps the sign for CopyPlanes to
  // turn the picture. At 4 x 4, U starts at byte 16 and V at 16 + 2 * 2 = 20.
  const size_t stride = size.width, rows = std::abs(size.height);
  const uint8_t* u = source + stride * rows;
  CopyPlanes(target, {source, size.width, u, u + stride / 2 * (rows / 2), size.width / 2, size});
}

void I420ToRgb555(uint8_t* out, size_t out_width, const YuvView& source) {
  ConvertToRgb<Rgb16Writer<5>>(out, out_width, source);
}

void I420ToRgb565(uint8_t* out, size_t out_width, const YuvView& source) {
  ConvertToRgb<Rgb16Writer<6>>(out, out_width, source);
}

void I420ToRgb32(uint8_t* out, size_t out_width, const YuvView& source) {
  ConvertToRgb<BgrWriter<4>>(out, out_width, source);
}

void I420ToYuy2(uint8_t* out, size_t out_width, const YuvView& source) {
  I420ToPacked(kYuy2, out, out_width, source);
}

void I420ToUyvy(uint8_t* out, size_t out_width, const YuvView& source) {
  I420ToPacked(kUyvy, out, out_width, source);
}

void I420PlanesToBuffer(uint8_t* out, size_t out_width, const YuvView& source) {
  const size_t rows = std::abs(source.size.height);
  // The planes are placed by `out_width` and not by the picture's width, so the buffer must hold
  // out_width * rows bytes of luma and both chroma planes after it. With a width of 8 and 4 rows,
  // U starts at 32 and V at 40.
  uint8_t* u = out + out_width * rows;
  CopyPlanes({out, u, u + out_width / 2 * (rows / 2), out_width}, source);
}

}  // namespace davoravevor
