// The speech codecs against FFmpeg and sox, in every direction that those have.

#include <gmock/gmock.h>

#include "codec_tools.h"
#include "kits/voice/voice_engine.h"

namespace davoravevor::test {
namespace {

using testing::Each;
using testing::SizeIs;

// The length is a whole number both of 20 ms frames (161 of 160 samples) and of IMA ADPCM blocks
// (160 of 161 samples), so neither kind of codec leaves a rest. It is made once and shared by the
// tests.
const Pcm& Speech() {
  static const Pcm speech = Voice(8000, 160 * 161);
  return speech;
}

Frames AsVoiceFrames(Frames payloads) {
  // Puts the 4-byte voice header in front, with the payload's length in 16-bit words in its third
  // byte. A payload may thus have up to 510 bytes, and an even number of them.
  for (Data& frame : payloads) frame.insert(frame.begin(), {0, 1, static_cast<uint8_t>(frame.size() / 2), 0});
  return payloads;
}

Data WithoutHeaders(Frames frames, size_t header_bytes) {
  for (Data& frame : frames) frame.erase(frame.begin(), frame.begin() + header_bytes);
  return Join(frames);
}

Data LittleEndian(std::initializer_list<uint32_t> words) {
  Data data;
  for (const uint32_t word : words) data.insert(data.end(), BytesOf(word).begin(), BytesOf(word).end());
  return data;
}

// One row of the table below. `quality` is the least signal-to-noise ratio allowed in both
// directions. `ffmpeg_reads` describes our stream to FFmpeg, and `ffmpeg_writes` makes FFmpeg
// produce the same kind.
struct StreamCodec {
  const char* name;
  AudioCodecType codec;
  size_t payload_bytes;  // of 20 ms
  double quality;        // dB
  const char* ffmpeg_reads;
  const char* ffmpeg_writes;
};

class StreamCodecs : public testing::TestWithParam<StreamCodec> {};

TEST_P(StreamCodecs, AgreeWithFfmpegBothWays) {
  const StreamCodec& codec = GetParam();
  // FFmpeg knows nothing of the voice header, so it is taken off on the way out and added on the
  // way in.
  const size_t header_bytes = IsVoiceEngineCodec(codec.codec) ? 4 : 0;

  const Frames ours = Encode(codec.codec, Speech());
  // A piece of 320 bytes gives one frame. At 3 bits, for example, 160 codes take 480 bits, or 60
  // bytes.
  ASSERT_THAT(ours, testing::AllOf(SizeIs(161), Each(SizeIs(header_bytes + codec.payload_bytes))));
  const Pcm heard = FfmpegDecode(WithoutHeaders(ours, header_bytes), codec.ffmpeg_reads);
  EXPECT_THAT(heard, SizeIs(Speech().size()));
  EXPECT_GT(SignalToNoise(Speech(), heard), codec.quality);

  const Frames theirs = Split(FfmpegEncode(Speech(), codec.ffmpeg_writes), codec.payload_bytes);
  const Pcm decoded = Decode(codec.codec, header_bytes ? AsVoiceFrames(theirs) : theirs);
  EXPECT_THAT(decoded, SizeIs(Speech().size()));
  EXPECT_GT(SignalToNoise(Speech(), decoded), codec.quality);
}

// The demanded quality falls with the width of the codes: 24, 18 and 12 dB for 4, 3 and 2 bits.
// For PCM it means equality, since a single sample off by one already keeps full-scale sound of
// this length below 140 dB. PCM bytes pass unchanged, so the 16000 Hz type can be tested with
// speech at 8000 Hz.
INSTANTIATE_TEST_SUITE_P(
    , StreamCodecs,
    testing::Values(StreamCodec{"G726Msb32", 4, 80, 24, "-f g726 -code_size 4", "-f g726 -b:a 32k"},
                    StreamCodec{"G726Msb24", 5, 60, 18, "-f g726 -code_size 3", "-f g726 -b:a 24k"},
                    StreamCodec{"G726Msb16", 6, 40, 12, "-f g726 -code_size 2", "-f g726 -b:a 16k"},
                    StreamCodec{"G726Lsb32", 7, 80, 24, "-f g726le -code_size 4", "-f g726le -b:a 32k"},
                    StreamCodec{"G726Lsb24", 8, 60, 18, "-f g726le -code_size 3", "-f g726le -b:a 24k"},
                    StreamCodec{"G726Lsb16", 9, 40, 12, "-f g726le -code_size 2", "-f g726le -b:a 16k"},
                    StreamCodec{"VoiceAlaw", 10, 160, 35, "-f alaw -ar 8000", "-f alaw"},
                    StreamCodec{"VoiceUlaw", 11, 160, 35, "-f mulaw -ar 8000", "-f mulaw"},
                    StreamCodec{"Alaw", 17, 160, 35, "-f alaw -ar 8000", "-f alaw"},
                    StreamCodec{"Ulaw", 18, 160, 35, "-f mulaw -ar 8000", "-f mulaw"},
                    StreamCodec{"Pcm8000", 20, 320, 200, "-f s16le", "-f s16le"},
                    StreamCodec{"Pcm16000", 21, 320, 200, "-f s16le", "-f s16le"}),
    [](const auto& test) { return test.param.name; });

// FFmpeg 5.1 stands alone at this rate, and sox only reads it.
TEST(G726At40, IsWhatSoxReadsInBothPackings) {
  const Frames frames = Encode(ZOVORURE_AUDIO_VOICE_G726_40, Speech());
  const Data codes = WithoutHeaders(frames, 4);
  // A Sun audio header, with numbers high byte first: the sound starts at byte 28, its length is
  // unknown (all ones), the encoding is 26, which is 5-bit ADPCM, the rate is 0x1F40 = 8000, and
  // there is one channel. Four bytes of annotation follow.
  const Data au_header = {'.', 's', 'n', 'd', 0,    0,    0, 28, 255, 255, 255, 255, 0, 0,
                          0,   26,  0,   0,   0x1F, 0x40, 0, 0,  0,   1,   0,   0,   0, 0};
  const Pcm heard = PcmOf(Convert("sox -t au IN -t s16 OUT", Join({au_header, codes})));
  ASSERT_THAT(heard, SizeIs(Speech().size()));
  EXPECT_GT(SignalToNoise(Speech(), heard), 30);
  const Pcm decoded = Decode(ZOVORURE_AUDIO_VOICE_G726_40, frames);
  EXPECT_GT(SignalToNoise(heard, decoded), 40);
  // The default type must decode these frames just as the named one does.
  EXPECT_EQ(Decode(ZOVORURE_AUDIO_DEFAULT, frames), decoded);

  Data high_first(codes.size());
  for (size_t bit = 0; bit < codes.size() * 8; ++bit) {
    // Both packings keep the order of the 5-bit codes, but one fills bytes from the lowest bit and
    // the other from the highest. The bits inside a code therefore swap ends. Bit 7, for example,
    // is bit 2 of code 1 and goes to 5 + 4 - 2 = 7, which is the lowest bit of the first byte.
    const size_t to = bit / 5 * 5 + 4 - bit % 5;
    high_first[to / 8] |= (codes[bit / 8] >> bit % 8 & 1) << (7 - to % 8);
  }
  const Frames repacked = AsVoiceFrames(Split(high_first, 100));
  EXPECT_EQ(Encode(ZOVORURE_AUDIO_VOICE_G726_40_MSB, Speech()), repacked);
  EXPECT_EQ(Decode(ZOVORURE_AUDIO_VOICE_G726_40_MSB, repacked), decoded);
}

TEST(G726At40, StaysInStepAfterAFrameThatEndsInsideACode) {
  Frames frames = Encode(ZOVORURE_AUDIO_VOICE_G726_40, Speech());
  // The header now tells of 49 words instead of 50: 98 bytes are 784 bits, or 156 codes and 4 bits
  // over. Those 4 bits must not be carried into the next frame, or every later code would be read
  // out of place.
  frames[1][2] = 49;
  const Pcm decoded = Decode(ZOVORURE_AUDIO_VOICE_G726_40, frames);
  // Compared from the end, because the shortened frame yields fewer samples and moves the rest
  // forward. By the last second the decoder's adaptive state has had time to settle again.
  EXPECT_GT(SignalToNoise(PcmView(Speech()).last(8000), PcmView(decoded).last(8000)), 30);
}

// Without the header of each frame, DVI4 is the stream that FFmpeg knows from KVAG files.
TEST(Dvi4, AgreesWithFfmpegBothWaysAndEachFrameStandsAlone) {
  const Frames frames = Encode(ZOVORURE_AUDIO_VOICE_DVI4, Speech());
  // 4 bytes of voice header, 4 of ADPCM state and 80 of codes, at two samples a byte.
  ASSERT_THAT(frames, Each(SizeIs(88)));
  const Data file = Join({{'K', 'V', 'A', 'G'}, LittleEndian({161 * 80, 8000}), {0, 0}, WithoutHeaders(frames, 8)});
  const Pcm decoded = Decode(ZOVORURE_AUDIO_VOICE_DVI4, frames);
  ASSERT_EQ(decoded, FfmpegDecode(file, "-f kvag"));
  EXPECT_GT(SignalToNoise(Speech(), decoded), 20);
  // The state in its header lets the last frame decode the same without those before it.
  EXPECT_EQ(Decode(ZOVORURE_AUDIO_VOICE_DVI4, {frames.back()}), Pcm(decoded.end() - 160, decoded.end()));
  // Bytes 4 and 5 hold the starting sample, high byte first. For the second frame that is the last
  // sample decoded from the first.
  EXPECT_EQ(static_cast<int16_t>(frames[1][4] << 8 | frames[1][5]), decoded[159]);

  Data theirs = FfmpegEncode(PcmView(Speech()).first(960), "-map 0 -c:a adpcm_ima_ssi -f data");
  // Four zero bytes serve as the state header: sample 0 and step 0, where FFmpeg's encoder starts
  // too. 960 samples make 480 bytes, and with these 4 the length of 242 words still fits the one
  // byte that the voice header has for it.
  theirs.insert(theirs.begin(), 4, 0);
  EXPECT_GT(SignalToNoise(Speech(), Decode(ZOVORURE_AUDIO_VOICE_DVI4, AsVoiceFrames({theirs}))), 15);
}

TEST(ImaAdpcm, AgreesWithFfmpegBothWays) {
  const Frames frames = Encode(ZOVORURE_AUDIO_VOICE_IMA_ADPCM, Speech());
  // A block holds 161 samples, one in its header and 160 as codes. The encoder therefore has to
  // gather samples across the pieces of 160, and 161 pieces yield 160 frames. A frame is 4 bytes
  // of voice header and a block of 84.
  ASSERT_THAT(frames, testing::AllOf(SizeIs(160), Each(SizeIs(88))));
  const Data blocks = WithoutHeaders(frames, 4);
  const auto size = static_cast<uint32_t>(blocks.size());
  // A WAV header around the bare blocks. The 40 covers what stands between the first size and the
  // sound. The format tells of tag 0x11, one channel, 8000 Hz, 8000 * 84 / 161 = 4174 bytes a
  // second, blocks of 84 bytes, 4 bits a code, and 161 samples a block.
  const Data wav = Join({{'R', 'I', 'F', 'F'},
                         LittleEndian({size + 40}),
                         {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '},
                         LittleEndian({20, 0x11 | 1 << 16, 8000, 4174, 84 | 4 << 16, 2 | 161 << 16}),
                         {'d', 'a', 't', 'a'},
                         LittleEndian({size}),
                         blocks});
  const Pcm heard = FfmpegDecode(wav, "-f wav");
  EXPECT_THAT(heard, SizeIs(Speech().size()));
  EXPECT_GT(SignalToNoise(Speech(), heard), 20);

  // FFmpeg's blocks of 256 bytes hold 505 samples, of which whole tens come out.
  const Data theirs = FfmpegEncode(Speech(), "-map 0 -c:a adpcm_ima_wav -block_size 256 -f data");
  const auto decoder = OpenDecoder(ZOVORURE_AUDIO_VOICE_IMA_ADPCM);
  // Block 3 is decoded alone, and so has to match the speech from sample 3 * 505 on.
  const Pcm decoded = Decode(*decoder, {AsVoiceFrames(Split(theirs, 256)).at(3)});
  EXPECT_THAT(decoded, SizeIs(500));
  EXPECT_GT(SignalToNoise(PcmView(Speech()).subspan(3 * 505), decoded), 20);
  EXPECT_EQ(std::pair(decoder->GetFramesPerSecond(), decoder->GetFrameMs()), std::pair(25u, 40u));
}

// Each call that must fail breaks one condition, and the successful calls between them show that
// the rest of the arguments were right.
TEST(VoiceEngine, RefusesWhatItCannotDoSafely) {
  std::array<uint8_t, kVoiceAdpcmStateBytes> state = {};
  Pcm pcm(160);
  Data frame(88);
  size_t samples = 0;
  EXPECT_NE(HI_VOICE_EncodeFrame(state, pcm, frame), 0) << "no reset";
  EXPECT_NE(HI_VOICE_EncReset(state, 8), 0) << "no such codec";
  EXPECT_NE(HI_VOICE_EncReset(state, kVoiceG726_40), 0) << "too small a state";
  ASSERT_EQ(HI_VOICE_EncReset(state, kVoiceDvi4), 0);
  // 158 samples make 79 bytes of codes, which the header can't count in words. The 164 below make
  // 82, and with 8 bytes of headers they need 90 where the frame has 88.
  EXPECT_NE(HI_VOICE_EncodeFrame(state, Pcm(158), frame), 0) << "half a word";
  EXPECT_NE(HI_VOICE_EncodeFrame(state, Pcm(164), frame), 0) << "no room";
  ASSERT_EQ(HI_VOICE_EncodeFrame(state, pcm, frame), 0);

  ASSERT_EQ(HI_VOICE_DecodeFrame(state, frame, pcm, &samples), 0);
  EXPECT_NE(HI_VOICE_DecodeFrame(state, frame, MutableSamples(pcm).first(159), &samples), 0) << "no room";
  // The header tells of one word of payload, but the ADPCM state takes two.
  EXPECT_NE(HI_VOICE_DecodeFrame(state, Data{0, 1, 1, 0, 0, 0}, pcm, &samples), 0) << "half a state header";
  // Byte 6 is the step index, and the IMA step table ends at 88.
  frame[6] = 89;
  EXPECT_NE(HI_VOICE_DecodeFrame(state, frame, pcm, &samples), 0) << "no such step";
}

// Both directions must agree bit for bit. Hence -D, which keeps sox from adding dither, and -C 7,
// which selects the highest AMR rate. The magic line belongs to the file and not to a frame, so it
// is added to our side.
TEST(Amr, AgreesWithSoxBothWays) {
  const Data magic = {'#', '!', 'A', 'M', 'R', '\n'};
  const Frames ours = Encode(ZOVORURE_AUDIO_AMR, Speech());
  const Data theirs = Convert("sox -D -t s16 -r 8000 -c 1 IN -C 7 -t amr-nb OUT", PcmBytes(Speech()));
  EXPECT_EQ(Join({magic, Join(ours)}), theirs);
  EXPECT_EQ(Decode(ZOVORURE_AUDIO_AMR, ours), PcmOf(Convert("sox -t amr-nb IN -t s16 OUT", theirs)));
}

// The two decoders differ in the signs of the noise that stands for uncoded coefficients.
TEST(Nellymoser, AgreesWithFfmpeg) {
  // Quiet, plain and overdriven speech. At 3.0 the loud samples are clipped before either codec
  // sees them.
  for (const double amplitude : {0.02, 1.0, 3.0}) {
    Pcm source = Speech();
    for (int16_t& sample : source) sample = ClipSample(sample * amplitude);
    const Data packets = FfmpegEncode(source, "-map 0 -c:a nellymoser -f data");
    // The same source is encoded a second time into a container that FFmpeg can read back, while
    // our decoder gets the bare packets.
    const Pcm heard = FfmpegDecode(FfmpegEncode(source, "-c:a nellymoser -f flv"), "-f flv");
    const Pcm decoded = Decode(ZOVORURE_AUDIO_NELLYMOSER, Split(packets, 64));
    EXPECT_THAT(decoded, SizeIs(heard.size()));
    EXPECT_GT(SignalToNoise(heard, decoded), 30) << amplitude;
    EXPECT_GT(SignalToNoise(source, decoded, 256), 15) << amplitude;
  }
}

TEST(Nellymoser, IsSilentForZerosAndRecoversFromTheLoudestPacket) {
  const auto decoder = OpenDecoder(ZOVORURE_AUDIO_NELLYMOSER);
  const Data quiet(64, 0x00), loud(64, 0xFF);
  EXPECT_LT(Rms(Decode(*decoder, {quiet})), 1);
  EXPECT_THAT(Decode(*decoder, {loud}), testing::AllOf(testing::Contains(INT16_MAX), testing::Contains(INT16_MIN)));
  // Each packet overlaps the one before, so the first quiet packet still carries the end of the
  // loud one. Silence is due from the second on.
  Decode(*decoder, {quiet});
  EXPECT_LT(Rms(Decode(*decoder, {quiet})), 1);
}

}  // namespace
}  // namespace davoravevor::test
