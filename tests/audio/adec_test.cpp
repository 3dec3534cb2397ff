// What holds for every decoder.

#include <gmock/gmock.h>

#include <atomic>
#include <random>
#include <thread>

#include "audio/codecs/adec_faad.h"
#include "audio/codecs/adec_his.h"
#include "audio/codecs/adts.h"
#include "codec_tools.h"
#include "support/wait.h"

namespace davoravevor::test {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

// The parameter is a codec number. GoodFrames gives the tests frames that its decoder accepts:
// 5120 samples are 10240 bytes, which Encode feeds to the encoder as 32 pieces of 320 bytes.
class EveryDecoder : public testing::TestWithParam<AudioCodecType> {
 protected:
  static Frames GoodFrames() {
    // Nellymoser frames don't come from the library's encoder. Any 64 bytes serve as a packet
    // here, so 640 bytes of noise make ten.
    if (GetParam() == ZOVORURE_AUDIO_NELLYMOSER) return Split(PcmBytes(Noise(320, 30000)), 64);
    return Encode(GetParam() == ZOVORURE_AUDIO_AAC_40000 ? 24 : GetParam(), Voice(8000, 5 * 1024));
  }
};

// A full decode of three frames is the reference. A second decoder takes the first two to reach
// the same state, so `before` is the place in `whole` where the third frame's sound begins. That
// frame has to yield at least 160 samples, or the room of 100 would cut nothing off.
TEST_P(EveryDecoder, ReportsJustTheSamplesThatFit) {
  const Frames frames = GoodFrames();
  const Pcm whole = Decode(GetParam(), {frames[0], frames[1], frames[2]});
  const auto decoder = OpenDecoder(GetParam());
  const size_t before = Decode(*decoder, {frames[0], frames[1]}).size();
  ASSERT_GE(whole.size(), before + 160);

  // The decoder sees just the first half of the buffer. The value 12345 marks the other half, and
  // a write past the room would change it.
  Pcm room(200, 12345);
  ASSERT_EQ(decoder->DecoderFrame(frames[2], MutableSamples(room).first(100)), 100u);
  EXPECT_TRUE(std::equal(room.begin(), room.begin() + 100, whole.begin() + before));
  EXPECT_THAT(PcmView(room).last(100), Each(12345));
}

// One good frame goes first, so that the cut ones meet a decoder in the middle of a stream.
TEST_P(EveryDecoder, GivesNothingForATruncatedFrame) {
  const Frames frames = GoodFrames();
  const auto decoder = OpenDecoder(GetParam());
  Decode(*decoder, {frames[0]});
  // PCM has no frame structure to break: every whole pair of bytes is a sample, and an odd byte at
  // the end is dropped. Seven bytes give 3 samples, one byte gives none.
  const bool any_length = GetParam() == ZOVORURE_AUDIO_PCM_8000 || GetParam() == ZOVORURE_AUDIO_PCM_16000;
  for (const size_t length : {size_t{0}, size_t{1}, size_t{3}, size_t{7}, frames[1].size() - 1}) {
    const Data cut(frames[1].begin(), frames[1].begin() + length);
    EXPECT_EQ(Decode(*decoder, {cut}).size(), any_length ? length / 2 : 0) << length;
  }
}

TEST_P(EveryDecoder, SurvivesDamageWithoutAWord) {
  const Frames frames = GoodFrames();
  const auto decoder = OpenDecoder(GetParam());
  // Seeding with the codec number makes the damage the same in every run, so a failure can be
  // repeated.
  std::mt19937 random(GetParam());
  testing::internal::CaptureStderr();
  for (int round = 0; round < 300; ++round) {
    Data frame = frames[round % frames.size()];
    // Overwrites one to six bytes, since `i` starts at 0 to 5 and counts down to 0. Odd rounds hit
    // the first 8 bytes, where a header would lie, so a frame must have at least that many. Even
    // rounds hit any place.
    for (int i = random() % 6; i >= 0; --i) frame[random() % (i % 2 ? 8 : frame.size())] = random();
    Decode(*decoder, {frame});
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The decoder that took the 300 damaged frames must still yield sound from good ones.
  EXPECT_THAT(Decode(*decoder, frames), testing::Not(IsEmpty()));
}

INSTANTIATE_TEST_SUITE_P(, EveryDecoder, testing::Values(1, 2, 5, 10, 12, 14, 16, 17, 19, 21, 23),
                         testing::PrintToStringParamName());

TEST(Decoders, MatchTheirCodecTypes) {
  for (AudioCodecType codec = 0; codec <= 27; ++codec) {
    SCOPED_TRACE(codec);
    const auto decoder = CADEC::S_InitAudioDecoder(codec);
    // Types 26 and 27 still get a decoder object, but its InitDecoder fails. The checks below hold
    // for them too, so the format must be filled in without a successful start.
    EXPECT_EQ(decoder->InitDecoder(0), codec <= 25);
    EXPECT_EQ(decoder->IsHisFrame(), IsVoiceEngineCodec(codec) || codec > 25);
    const uint32_t rate = IsAacCodec(codec) ? GetAacSampleRate(codec) : codec == 21 ? 16000 : 8000;
    const uint32_t channels = IsAacCodec(codec) ? 2 : 1;
    const WAVEFORMATEX format = decoder->GetWaveFormat();
    // The order is tag, channels, rate, bytes per second, bytes per sample group and bits. Stereo
    // AAC at 16000 Hz, for example, gives 1, 2, 16000, 64000, 4, 16.
    EXPECT_THAT((std::vector<uint32_t>{format.wFormatTag, format.nChannels, format.nSamplesPerSec,
                                       format.nAvgBytesPerSec, format.nBlockAlign, format.wBitsPerSample}),
                ElementsAre(1, channels, rate, 2 * channels * rate, 2 * channels, 16));
  }
}

// Frames decoded before InitDecoder or after UninitDecoder must yield no samples. Codec 19 gets a
// packet of 64 zero bytes in place of encoded speech.
TEST(Decoders, GiveNothingWithoutTheirState) {
  for (const AudioCodecType codec : {1, 12, 14, 19}) {
    const Frames frames = codec == 19 ? Frames{Data(64)} : Encode(codec, Voice(8000, 4096));
    const auto decoder = CADEC::S_InitAudioDecoder(codec);
    EXPECT_THAT(Decode(*decoder, frames), IsEmpty()) << codec;
    if (decoder->IsHisFrame()) continue;  // whose state needs no release
    ASSERT_TRUE(decoder->InitDecoder(0));
    decoder->UninitDecoder();
    EXPECT_THAT(Decode(*decoder, frames), IsEmpty()) << codec;
  }
}

// Two rules meet here. A setter on another thread returns only after a running callback has
// finished, so that the host may then free what the callback uses. A setter called inside the
// callback must not wait, as it would wait for itself.
TEST(PcmCallBack, IsWaitedForByItsSetterAndMayRemoveItself) {
  struct Host {
    std::unique_ptr<CADEC> decoder = OpenDecoder(ZOVORURE_AUDIO_AAC_16000);
    std::atomic<int> calls = 0;
    std::atomic<bool> finished = false;
  } host;
  host.decoder->SetPcmCallBack(
      [](int16_t* pcm, uint32_t count, uint16_t channels, uint16_t bits, uint32_t rate, uint64_t stamp, void* user) {
        // The count is of samples over both channels: the two values of `pcm` are one stereo pair
        // and arrive as 2, not 1.
        EXPECT_EQ(std::tuple(pcm[1], count, channels, bits, rate, stamp), std::tuple(7, 2, 2, 16, 16000, 99));
        auto& self = *static_cast<Host*>(user);
        ++self.calls;
        self.decoder->SetPcmCallBack(nullptr, nullptr);
        // Keeps the callback running while the test's thread calls the setter. `finished` can be
        // true right after that call only if the setter waited.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        self.finished = true;
      },
      &host);

  Pcm pcm = {0, 7};
  // Declared after `host` and `pcm`, so the thread is joined before either of them is destroyed.
  const std::jthread player([&] { host.decoder->OnPcmData(pcm, 99); });
  ASSERT_TRUE(Eventually([&] { return host.calls == 1; }));
  host.decoder->SetPcmCallBack(nullptr, nullptr);
  EXPECT_TRUE(host.finished);
  host.decoder->OnPcmData(pcm, 99);
  EXPECT_EQ(host.calls, 1);
}

// The lengths add up to 48000 and include an empty piece and odd ones. The resampler has to carry
// its filter state and position from call to call, or the joints would spoil the comparison with a
// tone made directly at 8000 Hz.
TEST(Resampler, KeepsOneStreamThroughPiecesOfAnyLength) {
  const Pcm source = Tone(440, 16000, 48000);
  CResampler resampler;
  Pcm out(24000);
  size_t used = 0, written = 0;
  for (const size_t length : {1, 7, 0, 2048, 30000, 15944}) {
    written +=
        resampler.Convert(PcmView(source).subspan(used, length), 1, 16000, 8000, MutableSamples(out).subspan(written));
    used += length;
  }
  EXPECT_NEAR(written, 24000, 50);
  EXPECT_GT(SignalToNoise(Tone(440, 8000, written), out), 50);
}

// The square changes sign every 200 samples, thus every 100 after halving the rate. The filter
// overshoots near the edges, and a value beyond the 16-bit range that wrapped around would show up
// here with the wrong sign.
TEST(Resampler, ClipsTheOvershootOfAFullScaleSquare) {
  Pcm square(4000), out(2000);
  for (size_t i = 0; i < square.size(); ++i) square[i] = i / 200 % 2 ? INT16_MIN : INT16_MAX;
  const size_t written = CResampler().Convert(square, 1, 16000, 8000, out);
  ASSERT_GT(written, 1900u);
  for (size_t i = 0; i < written; ++i) {
    if (i % 100 == 0) continue;  // on an edge
    ASSERT_GT(i / 100 % 2 ? -out[i] : out[i], 20000) << i;
  }
}

TEST(DecoderExtras, DoTheirSmallJobs) {
  Pcm pcm = {20000, -20000, 3, -3};
  CADECHis::ApplyGain({reinterpret_cast<uint8_t*>(pcm.data()), 8}, 16, 2.5f);
  // 20000 * 2.5 = 50000 is clipped to 32767, and 3 * 2.5 = 7.5 is cut towards zero to 7, as -7.5
  // is to -7. The 8-bit samples below count as unsigned: 200 * 1.5 = 300 becomes 255.
  EXPECT_THAT(pcm, ElementsAre(32767, -32768, 7, -7));
  Data narrow = {3, 200};
  CADECHis::ApplyGain(narrow, 8, 1.5f);
  EXPECT_THAT(narrow, ElementsAre(4, 255));

  // Takes the first sample of each pair. The fifth has no partner and is left out, and the output
  // beyond the two results stays as it was.
  EXPECT_EQ(CADEC::StereoToLeft(Pcm{1, 2, 3, 4, 5}, pcm), 2u);
  EXPECT_THAT(pcm, ElementsAre(1, 3, 7, -7));
  // The third byte counts the payload in 16-bit words, so the frame is 4 + 2 * 80 = 164 bytes
  // long.
  EXPECT_EQ(CADEC::GetHisFrameLen(Data{0, 1, 80, 9}), 164u);
  EXPECT_EQ(CADECFaad::GetAdtsFrameLength(MakeAdtsHeader(11, 1, 5000)), 5007u);

  const auto decoder = OpenDecoder(ZOVORURE_AUDIO_G711A);
  decoder->InitResamples16k();
  const WAVEFORMATEX format = decoder->GetWaveFormat();
  EXPECT_THAT((std::vector<uint32_t>{format.nSamplesPerSec, format.nAvgBytesPerSec}), ElementsAre(16000, 16000));
}

}  // namespace
}  // namespace davoravevor::test
