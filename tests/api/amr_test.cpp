/*
 * Checks the AMR encoder and decoder through their C interface. The tests that take a parameter
 * run for modes 0 to 7: they compare the results with ffmpeg and sox, rebuild the IF1 and IF2
 * formats from storage frames, and follow the return to the initial state on homing frames. The
 * rest cover concealment and bad arguments. Encode and Decode open a new coder on each call, so
 * two calls with the same input can be compared exactly.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <set>

#include "davoravevor/davoravevor.h"
#include "support/audio_signal.h"
#include "support/files.h"
#include "support/process.h"

namespace davoravevor::test {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::SizeIs;
using Frame = std::vector<uint8_t>;
using Frames = std::vector<Frame>;

// Bits in a speech frame, by mode. A frame lasts 20 ms, so 244 bits make 12200 bits per second.
constexpr size_t kSpeechBits[] = {95, 103, 118, 134, 148, 159, 204, 244};

Frames Encode(Pcm pcm, uint32_t mode, uint32_t format = AMR_FORMAT_STORAGE, bool dtx = false) {
  AMR_Encoder* encoder = nullptr;
  EXPECT_EQ(AMR_Encode_Init(&encoder, dtx), 0u);
  Pcm cut = pcm;
  // The encoder is expected to clear the three low bits of its input in place, so 77 would become
  // 72; the comparison after the loop checks that.
  for (int16_t& sample : cut) sample &= ~7;
  Frames frames;
  // The encoder isn't told a length, so the input must be a whole number of frames.
  for (size_t i = 0; i < pcm.size(); i += AMR_FRAME_SAMPLES) {
    Frame& frame = frames.emplace_back(AMR_MAX_FRAME_BYTES);
    // An error code in place of a length would ask for gigabytes; the limit turns it into a frame
    // of 99 bytes, which fails a later comparison.
    frame.resize(std::min(AMR_Encode_Frame(encoder, &pcm[i], frame.data(), mode, format), 99u));
  }
  EXPECT_EQ(pcm, cut);
  AMR_Encode_Exit(&encoder);
  return frames;
}

Pcm Decode(const Frames& frames, uint32_t format = AMR_FORMAT_STORAGE) {
  AMR_Decoder* decoder = nullptr;
  EXPECT_EQ(AMR_Decode_Init(&decoder), 0u);
  Pcm pcm(frames.size() * AMR_FRAME_SAMPLES);
  for (size_t i = 0; i < frames.size(); ++i) {
    // The decoder wants a pointer to writable data, so it gets a temporary copy that lasts until
    // the call is over.
    EXPECT_EQ(AMR_Decode_Frame(decoder, Frame(frames[i]).data(), &pcm[i * AMR_FRAME_SAMPLES], format), 0u);
  }
  AMR_Decode_Exit(&decoder);
  return pcm;
}

Pcm Last(const Pcm& pcm, size_t count) {
  return {pcm.end() - count, pcm.end()};
}

// Frames of the storage format as a file, through a program that writes PCM.
Pcm DecodeWith(Command command, const Frames& frames) {
  std::string file = "#!AMR\n";
  for (const Frame& frame : frames) file.append(frame.begin(), frame.end());
  const TempDir dir;
  WriteFile(dir / "in.amr", file);
  // "IN" in the command stands for the path, which isn't known until the directory exists.
  std::ranges::replace(command, std::string("IN"), dir / "in.amr");
  return PcmOf(OutputOf(command));
}

// 25 frames of voice and then 100 of noise, so that an encoder with DTX on passes from speech to
// SID frames and to frames without data.
Pcm SpeechThenHiss() {
  Pcm pcm = Voice(8000, 25 * 160);
  std::ranges::copy(Noise(100 * 160, 20), std::back_inserter(pcm));
  return pcm;
}

class AmrModes : public testing::TestWithParam<uint32_t> {};

TEST_P(AmrModes, AreUnderstoodByFfmpegAndSox) {
  const Pcm speech = Voice(8000, 8000);
  const Pcm heard = DecodeWith({"ffmpeg", "-nostdin", "-i", "IN", "-f", "s16le", "-"}, Encode(speech, GetParam()));
  ASSERT_THAT(heard, SizeIs(speech.size()));
  // The coding loses detail, so pitch and loudness are compared, not samples. The pitch comes from
  // 0.6 to 0.8 seconds into the signal.
  EXPECT_NEAR(Pitch(PcmView(heard).subspan(4800, 1600), 8000), Pitch(PcmView(speech).subspan(4800, 1600), 8000), 2);
  EXPECT_NEAR(Rms(heard) / Rms(speech), 1, 0.3);

  Frames frames = Encode(SpeechThenHiss(), GetParam(), AMR_FORMAT_STORAGE, true);
  const Pcm decoded = Decode(frames);
  for (Frame& frame : frames) {  // sox reads the mode of a SID frame from its other end
    // The mode lies in bits 3 to 1, so swapping bits 3 and 1 reverses it: mode 1 turns from 0x02
    // into 0x08. A length of 6 picks out SID frames, as speech takes at least 13 bytes.
    if (frame.size() == 6) frame[5] = (frame[5] & 0xF5) | (frame[5] & 2) << 2 | (frame[5] & 8) >> 2;
  }
  EXPECT_EQ(decoded, DecodeWith({"sox", "IN", "-t", "s16", "-"}, frames));
}

TEST_P(AmrModes, HoldTheSameBitsInEveryFormat) {
  const uint32_t mode = GetParam();
  const Frames storage = Encode(SpeechThenHiss(), mode, AMR_FORMAT_STORAGE, true);
  Frames if1, if2;
  std::set<int> kinds;
  for (const Frame& frame : storage) {
    const uint8_t type = frame[0] >> 3;
    const bool update = type == 8 && frame.at(5) & 0x10;
    // A first SID frame counts as 8 and an update as 9, though both have type 8.
    kinds.insert(type + update);
    if (type == 15) {
      EXPECT_THAT(frame, ElementsAre(0x7C));
      if1.push_back({0xF0});
      if2.push_back({0x0F});
      continue;
    }
    EXPECT_EQ(frame[0] & 7, 4);
    // For speech in mode 7 the three leading bytes are 0x7F, 0xE0 and 0. The bits after them are
    // the same as in the storage format.
    Frame& one = if1.emplace_back(Frame{uint8_t(type << 4 | 8 | (type == 8 ? 0 : mode)), uint8_t(mode << 5), 0});
    one.insert(one.end(), frame.begin() + 1, frame.end());

    const size_t bits = type == 8 ? 36 : kSpeechBits[mode];
    EXPECT_THAT(frame, SizeIs(1 + (bits + 7) / 8));
    Frame& two = if2.emplace_back((4 + bits + 7) / 8);
    two[0] = type;
    // IF2 fills bytes from the lowest bit, after the type in the low four; storage starts at the
    // highest. So the first bit goes from bit 7 of byte 1 to bit 4 of byte 0.
    for (size_t i = 0; i < bits; ++i) two[(4 + i) / 8] |= (frame[1 + i / 8] >> (7 - i % 8) & 1) << (4 + i) % 8;
    if (type == 8) {
      EXPECT_EQ(frame[5] & 0x0Fu, mode << 1);
      // The type and 36 bits fill exactly five bytes, and the mode gets a sixth.
      two.push_back(mode);
    }
  }
  EXPECT_THAT(kinds, ElementsAre(mode, 8, 9, 15)) << "speech, a first SID frame, an update, no data";
  EXPECT_EQ(Encode(SpeechThenHiss(), mode, AMR_FORMAT_IF1, true), if1);
  EXPECT_EQ(Encode(SpeechThenHiss(), mode, AMR_FORMAT_IF2, true), if2);
  EXPECT_EQ(Decode(if1, AMR_FORMAT_IF1), Decode(storage));
  EXPECT_EQ(Decode(if2, AMR_FORMAT_IF2), Decode(storage));
}

TEST_P(AmrModes, GoHomeOnAHomingFrame) {
  // A homing frame for the encoder is 160 samples of value 8.
  const Pcm speech = Voice(8000, 800), homing(160, 8);
  const Frames fresh = Encode(speech, GetParam());
  const Frame homing_frame = Encode(homing, GetParam())[0];

  Pcm pcm = speech;
  for (const Pcm& part : {homing, homing, homing, speech}) pcm.insert(pcm.end(), part.begin(), part.end());
  const Frames frames = Encode(pcm, GetParam());
  // Frames 5 to 7 are the homing ones. Frame 5 is still coded with what the speech left behind, so
  // the fixed pattern is expected from frame 6 on.
  EXPECT_THAT(std::span(frames).subspan(6, 2), Each(homing_frame));
  EXPECT_EQ(Frames(frames.begin() + 8, frames.end()), fresh);

  const Pcm decoded = Decode(frames);
  // The decoder meets the pattern first in frame 6, where it isn't home yet; from home, in frame
  // 7, it gives the homing samples.
  EXPECT_NE(Pcm(&decoded[6 * 160], &decoded[7 * 160]), homing);
  EXPECT_EQ(Pcm(&decoded[7 * 160], &decoded[8 * 160]), homing);
  EXPECT_EQ(Last(decoded, 800), Decode(fresh));
}

// A decoder that is at home looks only at the filter and the first subframe.
TEST_P(AmrModes, RecogniseAHomingFrameByItsBeginning) {
  constexpr size_t kFirstSubframeBits[] = {48, 46, 51, 55, 58, 61, 72, 91};
  size_t bits_that_count = 0;
  const Frame homing_frame = Encode(Pcm(160, 8), GetParam())[0];
  for (size_t i = 0; i < kSpeechBits[GetParam()]; ++i) {
    Frame frame = homing_frame;
    // Flips one bit at a time, highest first, behind the header byte. Each try has a new decoder,
    // which starts at home, so output other than the homing samples shows that the bit was looked
    // at.
    frame[1 + i / 8] ^= 0x80 >> i % 8;
    bits_that_count += Decode({frame}) != Pcm(160, 8);
  }
  EXPECT_EQ(bits_that_count, kFirstSubframeBits[GetParam()]);
}

INSTANTIATE_TEST_SUITE_P(, AmrModes, testing::Range(0u, 8u), testing::PrintToStringParamName());

TEST(Amr, ConcealsBadMissingAndUnknownFrames) {
  Frames frames = Encode(Voice(8000, 1600), AMR_MODE_12200);
  const Pcm good = Last(Decode(frames), 160);
  // Clears the quality bit in the header of the last frame, which marks it as bad while its speech
  // bits stay.
  frames.back()[0] &= ~4;
  const Pcm concealed = Last(Decode(frames), 160);
  EXPECT_NE(concealed, good);
  EXPECT_GT(Rms(concealed), Rms(good) / 4);
  // Types 9 to 15 carry no speech here, and each must sound just like the bad frame after the same
  // history.
  for (uint8_t type = 9; type <= 15; ++type) {
    frames.back() = {uint8_t(type << 3 | 4)};
    EXPECT_EQ(Last(Decode(frames), 160), concealed) << +type;
  }
}

TEST(Amr, NamesTheFirstBadArgumentAndTouchesNothing) {
  AMR_Encoder* encoder = nullptr;
  AMR_Decoder* decoder = nullptr;
  ASSERT_EQ(AMR_Encode_Init(&encoder, 0) | AMR_Decode_Init(&decoder), 0u);
  Pcm pcm(160, 77);
  Frame frame(34, 77);
  // Each call mends one argument and leaves the later ones bad, so the code shows which is checked
  // first.
  EXPECT_EQ(AMR_Encode_Frame(nullptr, nullptr, nullptr, 9, 3), 0xB1222011);
  EXPECT_EQ(AMR_Encode_Frame(encoder, nullptr, nullptr, 9, 3), 0xB1222012);
  EXPECT_EQ(AMR_Encode_Frame(encoder, pcm.data(), nullptr, 9, 3), 0xB1222013);
  EXPECT_EQ(AMR_Encode_Frame(encoder, pcm.data(), frame.data(), 9, 3), 0xB1222001);
  // Mode 8 lets the bad format be reported first, unlike mode 9, and is itself refused once the
  // format is right.
  EXPECT_EQ(AMR_Encode_Frame(encoder, pcm.data(), frame.data(), 8, 3), 0xB1222002);
  EXPECT_EQ(AMR_Encode_Frame(encoder, pcm.data(), frame.data(), 8, 0), 0xB1222102);
  EXPECT_EQ(AMR_Decode_Frame(nullptr, nullptr, nullptr, 3), 0xB1222011);
  EXPECT_EQ(AMR_Decode_Frame(decoder, nullptr, nullptr, 3), 0xB1222012);
  EXPECT_EQ(AMR_Decode_Frame(decoder, frame.data(), nullptr, 3), 0xB1222013);
  EXPECT_EQ(AMR_Decode_Frame(decoder, frame.data(), pcm.data(), 3), 0xB1222002);
  // Even the low bits of the samples are uncut, as 77 isn't a multiple of 8.
  EXPECT_THAT(pcm, Each(77));
  EXPECT_THAT(frame, Each(77));

  // The first round must set the handles to null, and the second must put up with that.
  for (int twice = 0; twice < 2; ++twice) {
    AMR_Encode_Exit(&encoder);
    AMR_Decode_Exit(&decoder);
  }
  EXPECT_TRUE(!encoder && !decoder);
}

}  // namespace
}  // namespace davoravevor::test
