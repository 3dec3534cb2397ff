/*
 * Tests the audio encoder and decoder objects through two small owners of their handles. The
 * encoder's head sets up a decoder, and payloads stripped of their 12-byte frame header then pass
 * from one to the other. Decoder gathers its output over calls, so the expected sizes are running
 * totals. Further tests cover stereo AAC from ffmpeg, bad heads, damaged voice frames, the head's
 * exact bytes and how much input one frame uses.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <memory>

#include "davoravevor/davoravevor.h"
#include "support/audio_signal.h"
#include "support/files.h"
#include "support/process.h"

namespace davoravevor::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using Data = std::vector<uint8_t>;

class Encoder {
 public:
  explicit Encoder(uint32_t codec) { EXPECT_EQ(ZOVORURE_OpenAudioEncoder(&handle_, codec), 0); }
  ~Encoder() { ZOVORURE_CloseAudioEncoder(handle_); }

  ZOVORURE_AudioEncoder* handle() const { return handle_; }

  AudioHead Head() const {
    AudioHead head;
    // Filled with ones, so that a byte the call leaves unwritten shows up when the head is
    // compared.
    std::memset(&head, 0xFF, sizeof head);
    uint32_t bytes = 0;
    EXPECT_EQ(ZOVORURE_AudioEncoderHead(handle_, &head, &bytes), 0);
    EXPECT_EQ(bytes, 512u);
    return head;
  }

  // The payload of the frame, if one comes out.
  Data Encode(PcmView pcm) {
    Data frame(pcm.size_bytes() + 1024);
    uint32_t bytes = 0;
    // A result other than 0 becomes an empty payload, which Decoder::Decode skips; codecs that
    // gather input give no frame for some blocks.
    if (ZOVORURE_AudioEncoderFrame(handle_, pcm.data(), pcm.size_bytes(), frame.data(), &bytes) != 0) return {};
    // The length in the header leaves out its own 12 bytes: 172 bytes in total go with a length of
    // 160.
    EXPECT_EQ(reinterpret_cast<AudioFrameHeader*>(frame.data())->length + 12, bytes);
    return {frame.begin() + 12, frame.begin() + bytes};
  }

 private:
  ZOVORURE_AudioEncoder* handle_ = nullptr;
};

class Decoder {
 public:
  Decoder() { EXPECT_EQ(ZOVORURE_OpenAudioDecoder(&handle_), 0); }
  ~Decoder() { ZOVORURE_CloseAudioDecoder(handle_); }

  int Head(uint16_t codec, uint16_t channels = 0, uint16_t rate = 0, uint32_t bytes = 12) {
    const AudioHead head = {1, 0x6000, codec, 104, channels, rate, {}};
    const auto* first = reinterpret_cast<const uint8_t*>(&head);
    // The copy is exactly as long as the call is told, so reading past a short head leaves the
    // allocation. `bytes` must not exceed the size of AudioHead.
    return ZOVORURE_AudioDecoderHead(handle_, reinterpret_cast<AudioHead*>(Data(first, first + bytes).data()), bytes);
  }

  // Channels, rate, bytes per second and bits; or the result, when that isn't 0.
  std::vector<uint32_t> Format() {
    std::vector<uint32_t> format(4);
    const uint32_t result = ZOVORURE_AudioDecoderWaveFormat(handle_, &format[0], &format[1], &format[2], &format[3]);
    return result == 0 ? format : std::vector{result};
  }

  // Gives all that has come out so far.
  const Pcm& Decode(std::span<const uint8_t> payload) {
    // An empty payload just reads the total without calling the decoder.
    if (payload.empty()) return pcm_;
    Pcm room(4096);
    // If the call leaves this 1 alone, it halves to 0 samples.
    uint32_t bytes = 1;
    EXPECT_EQ(ZOVORURE_AudioDecoderFrame(handle_, payload.data(), payload.size(), room.data(), &bytes), 0);
    pcm_.insert(pcm_.end(), room.begin(), room.begin() + bytes / 2);
    return pcm_;
  }

 private:
  ZOVORURE_AudioDecoder* handle_ = nullptr;
  Pcm pcm_;
};

TEST(AudioObjects, CarryAToneThroughEveryCodecAtItsPitchAndLength) {
  for (uint32_t codec = 0; codec <= 26; ++codec) {
    SCOPED_TRACE(codec);
    // These numbers have no encoder: opening must fail and leave the handle null.
    if (codec == 0 || codec == ZOVORURE_AUDIO_NELLYMOSER || codec == ZOVORURE_AUDIO_AAC_40000 || codec == 26) {
      ZOVORURE_AudioEncoder* handle = nullptr;
      EXPECT_EQ(ZOVORURE_OpenAudioEncoder(&handle, codec), -1);
      EXPECT_EQ(handle, nullptr);
      continue;
    }
    const uint32_t aac_rate = ZOVORURE_GetAacSampleRate(codec);
    const uint32_t rate = aac_rate ? aac_rate : codec == ZOVORURE_AUDIO_PCM_16000 ? 16000 : 8000;
    const Pcm tone = Tone(440, rate, 160 * 128);

    Encoder encoder(codec);
    // Asking for 16000 keeps the codec's own rate and channels, stereo for AAC, while asking for
    // mono at 8000 is obeyed.
    Decoder plain, narrow;
    ASSERT_EQ(plain.Head(encoder.Head().codec, 1, 16000), 0);
    ASSERT_EQ(narrow.Head(encoder.Head().codec, 1, 8000), 0);
    const uint32_t channels = aac_rate ? 2 : 1;
    EXPECT_THAT(plain.Format(), ElementsAre(channels, rate, 2 * channels * rate, 16));
    EXPECT_THAT(narrow.Format(), ElementsAre(1, 8000, 16000, 16));
    for (size_t i = 0; i < tone.size(); i += 160) {
      const Data payload = encoder.Encode(PcmView(tone).subspan(i, 160));
      plain.Decode(payload);
      narrow.Decode(payload);
    }

    // Samples still inside the codec at the end. For AAC one frame of 1024 is missing, so 20480
    // samples go in and 19456 per channel come out.
    const size_t held = aac_rate ? 1024 : codec == ZOVORURE_AUDIO_VOICE_IMA_ADPCM ? 160 : 0;
    EXPECT_THAT(plain.Decode({}), SizeIs((tone.size() - held) * channels));
    EXPECT_NEAR(Pitch(Channel(plain.Decode({}), channels), rate), 440, 4);
    // Resampling may shift the length slightly, so a difference of 50 samples is allowed.
    EXPECT_NEAR(narrow.Decode({}).size(), (tone.size() - held) * 8000.0 / rate, 50);
    EXPECT_NEAR(Pitch(narrow.Decode({}), 8000), 440, 4);
  }
}

TEST(AudioObjects, MixStereoAacDownBeforeTheyResampleIt) {
  const TempDir dir;
  WriteFile(dir / "in", PcmBytes(Interleave(Tone(500, 32000, 32768), Tone(1200, 32000, 32768))));
  const std::string stream = OutputOf({"ffmpeg", "-nostdin", "-f", "s16le", "-ar", "32000", "-ac", "2", "-i",
                                       dir / "in", "-aac_coder", "fast", "-aac_pns", "0", "-f", "adts", "-"});
  const Data data(stream.begin(), stream.end());

  Decoder decoder;
  decoder.Head(ZOVORURE_AUDIO_AAC_8000, 1, 8000);  // the frames know better
  for (std::span rest(data); !rest.empty();) {
    // An ADTS header spreads the frame length over 13 bits and counts itself in: 0x80, 0x2F and
    // 0xFC in bytes 3 to 5 give 0 + 376 + 7 = 383.
    const size_t length = (rest[3] & 3) << 11 | rest[4] << 3 | rest[5] >> 5;
    decoder.Decode(rest.first(length));
    rest = rest.subspan(length);
  }
  // 32768 samples at 32000 shrink to 8192 at 8000, and the mono result should hold both tones.
  Pcm expected = Tone(500, 8000, 8192, 4000);
  std::ranges::transform(expected, Tone(1200, 8000, 8192, 4000), expected.begin(), std::plus());
  EXPECT_NEAR(decoder.Decode({}).size(), expected.size(), 50);
  EXPECT_GT(SignalToNoise(expected, decoder.Decode({})), 20);
}

TEST(AudioObjects, KeepAWorkingDecoderAgainstBadHeads) {
  Decoder decoder;
  // One byte short of the 12 that a head needs. The decoder stays without a format, and decoding
  // succeeds but gives nothing.
  EXPECT_EQ(decoder.Head(ZOVORURE_AUDIO_PCM_16000, 0, 0, 11), -1);
  EXPECT_THAT(decoder.Format(), ElementsAre(1));
  EXPECT_THAT(decoder.Decode(Data(160)), IsEmpty());

  EXPECT_EQ(decoder.Head(ZOVORURE_AUDIO_PCM_16000), 0);
  // Unknown codecs, and the current one with another rate, are accepted with 0 but change nothing,
  // as the format below shows.
  for (const uint16_t codec : {0, 26, +ZOVORURE_AUDIO_PCM_16000}) EXPECT_EQ(decoder.Head(codec, 1, 8000), 0);
  EXPECT_THAT(decoder.Format(), ElementsAre(1, 16000, 32000, 16));
  decoder.Head(ZOVORURE_AUDIO_G711A);
  // A different known codec does replace the old one. In A-law 0xD5 is the smallest positive
  // value, which decodes to 8.
  EXPECT_EQ(decoder.Decode(Data(160, 0xD5)), Pcm(160, 8));
}

TEST(AudioObjects, DecodeVoiceFramesUpToTheFirstDamagedOne) {
  // Three whole blocks give three frames of 164 bytes, 4 of them header; the 159 samples left over
  // give none.
  Data packet = Encoder(ZOVORURE_AUDIO_VOICE_G711A).Encode(Pcm(3 * 160 + 159));
  ASSERT_THAT(packet, SizeIs(3 * 164));
  Decoder decoder;
  decoder.Head(ZOVORURE_AUDIO_VOICE_G711A);
  EXPECT_THAT(decoder.Decode(packet), SizeIs(3 * 160));
  // The third frame is now a byte short, so two more are decoded and the total is five.
  packet.pop_back();
  EXPECT_THAT(decoder.Decode(packet), SizeIs(5 * 160));
  // Byte 165 is the second byte of the second frame, so just the first is decoded, though the
  // third follows.
  packet[165] = 2;
  EXPECT_THAT(decoder.Decode(packet), SizeIs(6 * 160));
}

TEST(AudioObjects, WriteTheHeadByteForByte) {
  const AudioHead head = Encoder(ZOVORURE_AUDIO_G711A).Head();
  // The fields are 16 bits wide with the low byte first: 1, 0x6000, codec 17 and 104. The rest,
  // channels and rate included, is zero.
  const uint8_t expected[512] = {0x01, 0x00, 0x00, 0x60, 0x11, 0x00, 0x68, 0x00};
  EXPECT_EQ(std::memcmp(&head, expected, sizeof expected), 0);
}

TEST(AudioObjects, EncodeOneFrameAndTellWhatTheyUsed) {
  const Pcm pcm = Noise(4096, 30000);
  const struct {
    uint32_t codec, offered, used;
    int result;
  } cases[] = {
      {17, 1000, 320, 0},  {17, 319, 0, -1},     {16, 320, 320, -1},  {16, 960, 640, 0},
      {12, 3072, 2048, 0}, {12, 1024, 1024, -1}, {12, 3000, 2240, 0}, {12, 8192, 8192, 0},
  };
  for (const auto& expected : cases) {
    Data frame(expected.offered + 1024);
    uint32_t used = expected.offered, bytes = 0;
    // `used` goes in as the bytes on offer and comes back as the bytes taken. A failed call may
    // have taken some: codec 16 takes 320 without a frame, but given 960 it takes 640 and produces
    // one.
    EXPECT_EQ(ZOVORURE_AudioEncOneFrame(Encoder(expected.codec).handle(), pcm.data(), &used, frame.data(), &bytes),
              expected.result);
    EXPECT_EQ(used, expected.used) << expected.codec << ' ' << expected.offered;
    EXPECT_EQ(bytes > 12, expected.result == 0);
  }
}

}  // namespace
}  // namespace davoravevor::test
