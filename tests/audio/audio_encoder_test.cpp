/*
 * Checks when CAudioEncoder opens, what it puts out for a piece that can't be encoded, and how it
 * stamps the 12-byte head that precedes each encoded frame.
 */
#include "audio/audio_encoder.h"

#include <gmock/gmock.h>

#include "codec_tools.h"
#include "foundation/tick.h"

namespace davoravevor::test {
namespace {

using testing::IsEmpty;

TEST(AudioEncoder, FailsUntilItIsOpenAndOpensOnce) {
  const Data pcm(320);
  Bytes rest = pcm;
  CAudioEncoder encoder;
  EXPECT_FALSE(encoder.Open(ZOVORURE_AUDIO_NELLYMOSER, false));
  EXPECT_THAT(encoder.EncoderFrame(pcm), IsEmpty());
  EXPECT_THAT(encoder.EncOneFrame(&rest), IsEmpty());
  EXPECT_TRUE(encoder.Open(ZOVORURE_AUDIO_G711A, false));
  EXPECT_FALSE(encoder.Open(ZOVORURE_AUDIO_G711U, false));
  EXPECT_EQ(encoder.GetEncoderHead().codec, ZOVORURE_AUDIO_G711A);
}

TEST(AudioEncoder, AddsNoBytesForAPieceThatFails) {
  CAudioEncoder encoder;
  ASSERT_TRUE(encoder.Open(ZOVORURE_AUDIO_VOICE_G711A, true));
  // 320 bytes are 160 samples and become 160 codes, with 4 bytes of voice header and 12 bytes of
  // head before them.
  EXPECT_EQ(encoder.EncoderFrame(Data(320)).size(), 12 + 164u);
  EXPECT_THAT(encoder.EncoderFrame(Data(2048)), IsEmpty()) << "512 codes are more than a voice frame holds";
}

TEST(AudioEncoder, StampsInMicrosecondsWithoutOverflow) {
  CAudioEncoder encoder;
  ASSERT_TRUE(encoder.Open(ZOVORURE_AUDIO_PCM_8000, false));
  // The tick is in milliseconds and the stamp in microseconds: the product 4 * 10^12 doesn't fit
  // in 32 bits, so the widening must come before the multiplication.
  SetTickSource([] { return 4'000'000'000u; });
  const uint64_t stamp = Load<uint64_t>(encoder.EncoderFrame(Data(320)), 4);
  // The source would outlast this test, so it is put back for those that follow.
  SetTickSource(nullptr);
  EXPECT_EQ(stamp, 4'000'000'000'000u);
}

}  // namespace
}  // namespace davoravevor::test
