#include "audio/codecs/g711.h"

#include <gtest/gtest.h>

// clang-format off
#include <spandsp/telephony.h>
#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>
// clang-format on

namespace davoravevor::test {
namespace {

TEST(G711, DecodesAndConvertsEveryCodeAsSpandspDoes) {
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(G711_AlawToLinearSample(code), alaw_to_linear(code)) << code;
    EXPECT_EQ(G711_UlawToLinearSample(code), ulaw_to_linear(code)) << code;
    // spandsp takes the nearest level for the one pair of codes where the standard gives that up, so that a
    // conversion there and back changes no bit but the lowest.
    EXPECT_EQ(G711_AlawToUlaw(code), alaw_to_ulaw(code) + ((code & 0x7F) == 0x1A)) << code;
    EXPECT_EQ(G711_UlawToAlaw(code), (code & 0x7F) == 0x2F ? code ^ 0x2A : ulaw_to_alaw(code)) << code;
    EXPECT_EQ(G711_UlawToAlaw(G711_AlawToUlaw(code)) | 1, code | 1) << code;
  }
}

TEST(G711, CodesEverySampleBySignAndMagnitude) {
  for (int sample = INT16_MIN; sample <= INT16_MAX; ++sample) {
    const int magnitude = std::min(std::abs(sample), INT16_MAX), mask = sample < 0 ? 0x7F : 0xFF;
    ASSERT_EQ(G711_LinearToAlawSample(sample), linear_to_alaw(magnitude) & mask) << sample;
    ASSERT_EQ(G711_LinearToUlawSample(sample), linear_to_ulaw(magnitude) & mask) << sample;
  }
}

}  // namespace
}  // namespace davoravevor::test
