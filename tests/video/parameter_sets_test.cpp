/*
 * Checks how picture sizes are read from the parameter sets of H.264 and H.265. UnitWriter
 * collects bits and turns them into an escaped unit, from which H264Sps and H265Sps build sets
 * with rare fields that encoders seldom write. The tests give these, shortened copies of them and
 * real clips to the parsers, and at the end go through the decoder itself.
 */
#include "video/parameter_sets.h"

#include <gmock/gmock.h>

#include <bit>

#include "support/video_clip.h"
#include "video/vdec_h264.h"

namespace davoravevor::test {
namespace {

using Unit = std::vector<uint8_t>;

// Writes a NAL unit field by field.
class UnitWriter {
 public:
  // Highest bit first. A count of 0 writes nothing, which the optional fields below use, and
  // places from 64 up are written as 0, since shifting a 64-bit value that far is undefined.
  UnitWriter& Bits(int count, uint64_t value) {
    while (count-- > 0) bits_.push_back(count < 64 && (value >> count & 1));
    return *this;
  }

  UnitWriter& Ue(std::initializer_list<uint64_t> values) {
    // Exp-Golomb code: value + 1 behind one zero fewer than it has bits. For 4 that is 5, or 101
    // in 3 bits, written in 5 bits as 00101.
    for (const uint64_t value : values) Bits(2 * static_cast<int>(std::bit_width(value + 1)) - 1, value + 1);
    return *this;
  }

  // With its stop bit, and escaped.
  std::vector<uint8_t> Finish() const {
    std::vector<bool> bits = bits_;
    bits.push_back(true);
    // Zeros fill the last byte: 10 bits become 16.
    bits.resize((bits.size() + 7) / 8 * 8);

    std::vector<uint8_t> unit;
    for (size_t at = 0; at < bits.size(); at += 8) {
      uint8_t byte = 0;
      for (size_t bit = at; bit < at + 8; ++bit) byte = byte << 1 | bits[bit];
      // Looks at the bytes already written, so an inserted 3 breaks the run of zeros: 0 0 0 0
      // becomes 0 0 3 0 0.
      if (byte <= 3 && unit.size() >= 2 && unit.end()[-1] == 0 && unit.end()[-2] == 0) unit.push_back(3);
      unit.push_back(byte);
    }
    return unit;
  }

 private:
  std::vector<bool> bits_;
};

// High profile, 120 x 68 macroblocks, with scaling lists and a cycle of order counts.
Unit H264Sps(uint64_t chroma, uint64_t crop_bottom, uint64_t cycle = 2) {
  UnitWriter sps;
  sps.Bits(32, 0x67640028).Ue({0, chroma}).Bits(chroma == 3, 0).Ue({0, 0}).Bits(2, 1);
  sps.Bits(1, 1).Ue({1, 18});  // +1 and -9: a scale of 0 ends the list
  // Five lists are absent and the sixth bit announces an 8x8 list, whose 64 one-bits are 64
  // differences of 0. The lists left are 5 with 4:4:4 chroma, otherwise 1.
  sps.Bits(6, 1).Bits(64, UINT64_MAX).Bits(chroma == 3 ? 5 : 1, 0);
  // The cycle count has to match the two offsets after it, unless the set is meant to be broken.
  sps.Ue({0, 1}).Bits(1, 0).Ue({3, 4, cycle, 1 << 30, 6});
  return sps.Ue({4}).Bits(1, 0).Ue({119, 67}).Bits(3, 0b111).Ue({0, 0, 0, crop_bottom}).Finish();
}

// With two further sub-layers, of which one has a profile and both have a level.
Unit H265Sps(uint64_t id, uint64_t chroma_depth) {
  UnitWriter sps;
  // The last zeros are 12 bits of alignment, an 88-bit profile and two 8-bit levels.
  sps.Bits(24, 0x420105).Bits(96, 0).Bits(4, 0b1101).Bits(12 + 88 + 8 + 8, 0);
  return sps.Ue({id, 1, 1920, 1088}).Bits(1, 1).Ue({0, 0, 0, 4, 0, chroma_depth}).Finish();
}

TEST(ParameterSets, GiveTheSizesThatEncodersWrote) {
  for (const ClipOptions& options : std::initializer_list<ClipOptions>{
           {.width = 1918, .height = 1078, .frames = 1},
           {.width = 200, .height = 130, .frames = 1, .encoder_params = "8x8dct=0"},
           {.width = 352, .height = 280, .frames = 1, .encoder_params = "interlaced=1"},
           {.width = 202, .height = 123, .frames = 1, .pixel_format = "yuv422p"},
           {.width = 201, .height = 123, .frames = 1, .pixel_format = "yuv444p"},
       }) {
    EXPECT_EQ(ParseH264SpsFromStream(MakeClip(options).Stream()), (Size{options.width, options.height}));
  }
}

TEST(ParameterSets, AreReadPastTheirOptionalFields) {
  // A crop of 4 counts in chroma rows: with 4:2:0 it takes 8 lines off 1088, with 4:2:2 and 4:4:4
  // only 4.
  EXPECT_EQ(ParseH264Sps(H264Sps(1, 4)), (Size{1920, 1080}));
  EXPECT_EQ(ParseH264Sps(H264Sps(2, 4)), (Size{1920, 1084}));
  EXPECT_EQ(ParseH264Sps(H264Sps(3, 4)), (Size{1920, 1084}));
  EXPECT_EQ(ParseH265Sps(H265Sps(15, 0)), (Size{1920, 1088}));
}

TEST(ParameterSets, ThatAreCutShortOrImpossibleGiveNothing) {
  // 544 times 2 lines would crop away all 1088.
  EXPECT_FALSE(ParseH264Sps(H264Sps(1, 544)));
  EXPECT_FALSE(ParseH264Sps(H264Sps(1, 4, 0xFFFFFFF0)));
  EXPECT_FALSE(ParseH265Sps(H265Sps(16, 0)));
  EXPECT_FALSE(ParseH265Sps(H265Sps(0, 2)));

  for (Unit unit = H264Sps(1, 4); unit.size() >= 2;) {
    unit = Unit(unit.begin(), unit.end() - 2);
    EXPECT_FALSE(ParseH264Sps(unit)) << unit.size();
  }
  for (Unit unit = H265Sps(0, 0); unit.size() >= 2;) {
    unit = Unit(unit.begin(), unit.end() - 2);
    EXPECT_FALSE(ParseH265Sps(unit)) << unit.size();
  }
  Unit other_type = H264Sps(1, 4);
  other_type[0] = 0x68;
  EXPECT_FALSE(ParseH264Sps(other_type));
}

TEST(ParameterSets, StartCodesAndEscapes) {
  const Unit stream = {0, 0, 0, 1, 9, 0, 0, 0, 1, 9, 0, 0, 1, 9, 0, 0, 0, 1};
  // The code at the starting position isn't reported. From 5 on there is none, because the one at
  // 10 has only three bytes and the one at 14 has nothing behind it.
  EXPECT_EQ(FindStartCode(stream, 0), 5);
  EXPECT_EQ(FindStartCode(stream, 5), std::nullopt);

  Unit unit = {0, 0, 3, 0, 3, 0, 0, 3, 3, 0, 0, 3};
  // The bytes are moved within the unit itself, so cutting it to the returned size is enough. A 3
  // goes only after two zeros, even as the last byte.
  unit.resize(RemoveEmulationBytes(unit).size());
  EXPECT_EQ(unit, (Unit{0, 0, 0, 3, 0, 0, 3, 0, 0}));
}

TEST(ParameterSets, GiveTheDecoderASizeInWholeMacroblocks) {
  for (const ClipCodec codec : {ClipCodec::kH264, ClipCodec::kH265}) {
    const VideoClip clip = MakeClip({.codec = codec, .width = 200, .height = 130, .frames = 2});
    const CVDECH264 decoder(codec == ClipCodec::kH265);
    const Unit& key = clip.frames[0].data;
    EXPECT_EQ(decoder.GetSizeFromSps(key), (Size{208, 144}));
    EXPECT_FALSE(decoder.GetSizeFromSps(Bytes(key).subspan(*FindStartCode(key, 0))));
    EXPECT_FALSE(decoder.GetSizeFromSps(Bytes(key).first(12)));
    EXPECT_FALSE(decoder.GetSizeFromSps(clip.frames[1].data));
  }
}

}  // namespace
}  // namespace davoravevor::test
