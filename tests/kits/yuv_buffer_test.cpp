/*
 * Scales a noisy picture to a third of its size with YuvBuffer and with libyuv, and expects equal
 * bytes.
 */
#include "kits/display/yuv_buffer.h"

#include <gtest/gtest.h>
#include <libyuv/scale.h>

#include <algorithm>
#include <random>

namespace davoravevor {
namespace {

TEST(YuvBuffer, ItsShortCutToAThirdEqualsBilinearScaling) {
  constexpr int kWidth = 46, kHeight = 20, kStride = 160;
  std::vector<uint8_t> noise(kStride * 3 * kHeight);
  std::ranges::generate(noise, std::mt19937());
  // The planes share one buffer: in each row of 160 bytes, u takes bytes 7 to 75 and v 81 to 149.
  // They overlap y, which does no harm as they are only read.
  const uint8_t *y = noise.data(), *u = y + 7, *v = y + 81;

  std::vector<uint8_t> wanted(kWidth * kHeight * 3 / 2);
  libyuv::I420Scale(y, kStride, u, kStride, v, kStride, 3 * kWidth, 3 * kHeight, wanted.data(), kWidth,
                    &wanted[kWidth * kHeight], kWidth / 2, &wanted[kWidth * kHeight * 5 / 4], kWidth / 2, kWidth,
                    kHeight, libyuv::kFilterBilinear);
  YuvBuffer buffer;
  buffer.Scale({y, kStride, u, v, kStride, {3 * kWidth, 3 * kHeight}}, {kWidth, kHeight}, false);
  EXPECT_TRUE(std::ranges::equal(buffer.GetBytes(), wanted));
}

}  // namespace
}  // namespace davoravevor
