#include <gmock/gmock.h>

#include <thread>

#include "audio/codecs/adec_faad.h"
#include "audio/codecs/adts.h"
#include "audio/codecs/aenc_aac.h"
#include "codec_tools.h"

namespace davoravevor::test {
namespace {

using testing::FieldsAre;
using testing::SizeIs;

Frames FfmpegAac(PcmView pcm, uint32_t rate, int channels = 1) {
  return SplitAdts(FfmpegEncode(pcm, "-c:a aac -aac_coder fast -aac_pns 0 -f adts", rate, channels));
}

// Channels, rate, frames per second and milliseconds per frame.
std::array<uint32_t, 4> Timing(const CADEC& decoder) {
  const WAVEFORMATEX format = decoder.GetWaveFormat();
  return {format.nChannels, format.nSamplesPerSec, decoder.GetFramesPerSecond(), decoder.GetFrameMs()};
}

class AacRates : public testing::TestWithParam<AudioCodecType> {};

TEST_P(AacRates, AgreeWithFfmpegBothWays) {
  const uint32_t rate = GetAacSampleRate(GetParam());
  const Pcm source = Voice(rate, 20 * 1024);

  testing::internal::CaptureStderr();
  const Frames ours = Encode(GetParam(), source);
  const Frames raw = Encode(GetParam(), source, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_THAT(ours, SizeIs(20));
  const Pcm heard = PcmOf(Ffmpeg("-f aac", "-f s16le -ar " + std::to_string(rate), Join(ours)));
  ASSERT_THAT(heard, SizeIs(source.size()));
  EXPECT_GT(SignalToNoise(source, PcmView(heard).subspan(kAacEncoderDelay)), 40);
  EXPECT_EQ(Decode(GetParam(), raw), Decode(GetParam(), ours));

  const Pcm decoded = Decode(GetParam(), FfmpegAac(source, rate));
  EXPECT_THAT(decoded, SizeIs(2 * source.size()));
  EXPECT_GT(SignalToNoise(Interleave(source, source), decoded), 20);
}

INSTANTIATE_TEST_SUITE_P(, AacRates, testing::Values(12, 13, 15, 22, 24, 25), testing::PrintToStringParamName());

TEST(AacEncoder, GivesAFrameForEveryFullBlockWhateverThePieces) {
  const Pcm source = Voice(16000, 5 * 1024);
  CAENCFdkaac encoder(ZOVORURE_AUDIO_AAC_16000);
  Data stream;
  EXPECT_FALSE(encoder.EncodeFrame(PcmBytes(source), &stream)) << "not open";
  ASSERT_TRUE(encoder.InitEncoder());
  Bytes rest = PcmBytes(source);
  for (const auto& [bytes, frames] : {std::pair{1024, 0}, {1024, 1}, {5001, 3}, {1142, 3}, {1, 4}, {2048, 5}}) {
    encoder.EncodeFrame(rest.first(bytes), &stream);
    rest = rest.subspan(bytes);
    EXPECT_THAT(SplitAdts(stream), SizeIs(frames));
  }
  EXPECT_EQ(stream, Join(Encode(ZOVORURE_AUDIO_AAC_16000, source)));
  encoder.Close();
  EXPECT_FALSE(encoder.EncodeFrame(PcmBytes(source), &stream));

  CAENCFaac other(ZOVORURE_AUDIO_AAC_16000);
  stream.clear();
  ASSERT_TRUE(other.InitEncoder() && other.EncodeFrame(PcmBytes(source), &stream));
  EXPECT_GT(SignalToNoise(source, FfmpegDecode(stream, "-f aac"), kAacEncoderDelay), 20);
}

TEST(AacDecoder, TakesItsRateFromTheTypeOrTheParameter) {
  EXPECT_THAT(Timing(*OpenDecoder(24, 104)), FieldsAre(2, 44100, 44, 23));
  EXPECT_THAT(Timing(*OpenDecoder(23, 0xFFFFFFFF)), FieldsAre(2, 40000, 40, 25));
  EXPECT_THAT(Timing(*OpenDecoder(24, 1016000)), FieldsAre(2, 16000, 16, 64));
  EXPECT_THAT(Timing(*OpenDecoder(24, 2024000)), FieldsAre(2, 24000, 24, 42));
  EXPECT_FALSE(CADECFaad(24).InitDecoder(2000000));
}

TEST(AacDecoder, FollowsOnlyTheFirstPacketThatItIsShown) {
  const auto decoder = OpenDecoder(12);
  EXPECT_TRUE(decoder->InputFirstAudioData(MakeAdtsHeader(8, 1, 0)));
  EXPECT_FALSE(decoder->InputFirstAudioData(MakeAdtsHeader(3, 2, 0)));
  EXPECT_THAT(Timing(*decoder), FieldsAre(2, 16000, 16, 64));

  const auto surround = OpenDecoder(12);
  EXPECT_FALSE(surround->InputFirstAudioData(MakeAdtsHeader(8, 6, 0)));
  EXPECT_FALSE(surround->InputFirstAudioData(MakeAdtsHeader(8, 1, 0)));
  EXPECT_THAT(Timing(*surround), FieldsAre(2, 8000, 8, 128));
}

TEST(AacDecoder, MayBeShownItsFirstPacketWhileItDecodes) {
  const Frames frames = Encode(13, Voice(16000, 20 * 1024));
  const auto decoder = OpenDecoder(12);
  const std::jthread feeder([&] { EXPECT_TRUE(decoder->InputFirstAudioData(frames[0])); });
  EXPECT_GE(Decode(*decoder, frames).size(), 18 * 2048u);
}

TEST(AacDecoder, SaysWhatComesOutWhenTheStreamChanges) {
  const auto decoder = OpenDecoder(12);
  for (const auto& [rate, channels] : {std::pair{16000u, 1}, {44100u, 2}, {22050u, 6}, {8000u, 3}}) {
    Pcm source;
    for (const int16_t sample : Tone(500, rate, 8192)) source.insert(source.end(), channels, sample);
    const Pcm decoded = Decode(*decoder, FfmpegAac(source, rate, channels));
    EXPECT_THAT(Timing(*decoder), FieldsAre(2, rate, testing::_, testing::_));
    EXPECT_NEAR(Pitch(Channel(decoded, 2), rate), 500, 2) << channels;
  }
}

TEST(AacDecoder, LosesOnlyTheDamagedFrames) {
  const Pcm source = Voice(8000, 20 * 1024);
  Frames frames = Encode(12, source);
  frames.insert(frames.begin(), Data(200, 0x21));
  frames[5].pop_back();
  std::fill(frames[8].begin() + 7, frames[8].end(), 0x21);
  frames[11][0] = 0;
  const Pcm decoded = Channel(Decode(12, frames), 2);
  ASSERT_THAT(decoded, SizeIs(16 * 1024));
  EXPECT_GT(SignalToNoise(PcmView(source).last(4096 + kAacEncoderDelay), PcmView(decoded).last(4096)), 20);
}

}  // namespace
}  // namespace davoravevor::test
