#include <gmock/gmock.h>

#include <numeric>
#include <span>

#include "video/colour_extras.h"

namespace davoravevor::test {
namespace {

using Buffer = std::vector<uint8_t>;
using ToPacked = void (*)(uint8_t*, size_t, const YuvView&);
using ToPlanes = void (*)(const I420Target&, const uint8_t*, Size);

constexpr uint8_t kUntouched = 0xEE;

Buffer Repeated(const Buffer& pixel, int count) {
  Buffer pixels;
  while (count-- > 0) pixels.insert(pixels.end(), pixel.begin(), pixel.end());
  return pixels;
}

TEST(Colour, GivesKnownPixelsInEveryRgbFormat) {
  const struct {
    uint8_t y, u, v;
    ToPacked convert;
    Buffer pixel;
  } cases[] = {
      {16, 128, 128, I420ToRgb24, {0, 0, 0}},        {235, 128, 128, I420ToRgb24, {254, 254, 254}},
      {255, 128, 128, I420ToRgb24, {255, 255, 255}}, {81, 90, 240, I420ToRgb24, {0, 0, 254}},
      {120, 100, 150, I420ToRgb24, {64, 114, 156}},  {120, 100, 150, I420ToRgb32, {64, 114, 156, 0}},
      {120, 100, 150, I420ToRgb555, {0xC8, 0x4D}},   {120, 100, 150, I420ToRgb565, {0x88, 0x9B}},
  };
  for (const auto& [y, u, v, convert, pixel] : cases) {
    const Buffer luma(4, y);
    Buffer out(4 * pixel.size(), kUntouched);
    convert(out.data(), 2, {luma.data(), 2, &u, &v, 1, {2, 2}});
    EXPECT_EQ(out, Repeated(pixel, 4));
  }
}

TEST(Colour, FlipsForANegativeHeightAndLeavesAnOddEdgeAlone) {
  Buffer y(8 * 5), u(4 * 3), v(4 * 3);
  std::iota(y.begin(), y.end(), 100);
  std::iota(u.begin(), u.end(), 110);
  std::iota(v.begin(), v.end(), 140);
  const auto rows = [&](Size size) {
    std::vector<Buffer> result;
    Buffer out(5 * 18, kUntouched);
    I420ToRgb24(out.data(), 6, {y.data(), 8, u.data(), v.data(), 4, size});
    for (auto row = out.begin(); row != out.end(); row += 18) result.emplace_back(row, row + 18);
    return result;
  };

  const std::vector<Buffer> upright = rows({4, 4});
  EXPECT_NE(upright[0], upright[1]);
  EXPECT_EQ(rows({5, 5}), upright);
  EXPECT_THAT(rows({4, -4}),
              testing::ElementsAre(upright[3], upright[2], upright[1], upright[0], Buffer(18, kUntouched)));
}

TEST(Colour, TurnsPackedBlocksIntoPlanes) {
  const struct {
    ToPlanes convert;
    int height;
    Buffer source;
    Buffer planes;
  } cases[] = {
      // Red and green above blue and black.
      {Rgb555ToI420, 2, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0, 0, 0}, {79, 140, 40, 16, 128, 128}},
      {Rgb565ToI420, 2, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0, 0, 0}, {79, 142, 40, 16, 127, 127}},
      {Rgb565ToI420, -2, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0, 0, 0}, {40, 16, 79, 142, 127, 127}},
      // Red above black, stored bottom-up.
      {Rgb24ToI420, 2, {0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255}, {81, 81, 16, 16, 109, 183}},
      {Rgb32ToI420, 2, {0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 255, 9, 0, 0, 255, 9}, {81, 81, 16, 16, 109, 183}},
      {Yuy2ToI420, 2, {1, 10, 2, 200, 3, 21, 4, 250}, {1, 2, 3, 4, 15, 225}},
      {UyvyToI420, 2, {10, 1, 200, 2, 21, 3, 250, 4}, {1, 2, 3, 4, 15, 225}},
  };
  for (const auto& [convert, height, source, planes] : cases) {
    Buffer out(6);
    convert({&out[0], &out[4], &out[5], 2}, source.data(), {2, height});
    EXPECT_EQ(out, planes);
  }
}

TEST(Colour, PackedYuvComesBackAsItWas) {
  Buffer original(6 * 4 * 3 / 2);
  std::iota(original.begin(), original.end(), 1);
  const std::pair<ToPacked, ToPlanes> trips[] = {
      {I420ToYuy2, Yuy2ToI420}, {I420ToUyvy, UyvyToI420}, {I420PlanesToBuffer, I420BufferToPlanes}};
  for (const auto& [pack, unpack] : trips) {
    for (const Size size : {Size{6, 4}, Size{6, -4}}) {
      Buffer packed(6 * 4 * 2), back(original.size());
      pack(packed.data(), 6, {&original[0], 6, &original[24], &original[30], 3, size});
      EXPECT_THAT(std::span(packed).first(2), testing::Contains(size.height > 0 ? 1 : 19));
      unpack({&back[0], &back[24], &back[30], 6}, packed.data(), size);
      EXPECT_EQ(back, original);
    }
  }
}

}  // namespace
}  // namespace davoravevor::test
