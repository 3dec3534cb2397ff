#include "audio/codecs/g711.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

namespace davoravevor {
namespace {

// A code is a sign bit and a level from 0 to 127, some of whose bits are inverted. The level is a small floating-point
// number: three bits of segment, and four of step within the segment.
constexpr unsigned kPositive = 0x80;
constexpr unsigned kLevelBits = 0x7F;
constexpr unsigned kAlawInverted = 0x55;
constexpr unsigned kUlawInverted = 0x7F;

constexpr unsigned kUlawBias = 132;   // puts the ends of the mu-law segments on powers of two
constexpr unsigned kUlawSilence = 4;  // magnitudes below this have level 0

constexpr unsigned SegmentOf(unsigned magnitude) {
  return static_cast<unsigned>(std::bit_width(magnitude >> 8));
}

constexpr unsigned AlawLevel(unsigned magnitude) {
  const unsigned segment = SegmentOf(magnitude);
  return segment << 4 | (magnitude >> (std::max(segment, 1u) + 3) & 15);
}

constexpr unsigned UlawLevel(unsigned magnitude) {
  const unsigned biased = std::min<unsigned>(magnitude + kUlawBias, INT16_MAX);
  const unsigned segment = SegmentOf(biased);
  return segment << 4 | (biased >> (segment + 3) & 15);
}

constexpr int AlawMagnitude(unsigned level) {
  const unsigned segment = level >> 4;
  const int middle = (level & 15) * 16 + 8;
  return segment == 0 ? middle : (256 + middle) << (segment - 1);
}

constexpr int UlawMagnitude(unsigned level) {
  return static_cast<int>((((level & 15) * 8 + kUlawBias) << (level >> 4)) - kUlawBias);
}

template <typename Value, size_t kSize, typename Rule>
constexpr std::array<Value, kSize> Tabulate(Rule rule) {
  std::array<Value, kSize> table = {};
  for (unsigned i = 0; i < kSize; ++i) table[i] = static_cast<Value>(rule(i));
  return table;
}

constexpr auto DecodingTable(int (*magnitude)(unsigned), unsigned inverted) {
  return Tabulate<int16_t, 256>(
      [=](unsigned code) { return (code & kPositive ? 1 : -1) * magnitude((code ^ inverted) & kLevelBits); });
}

constexpr auto kAlawCodes = Tabulate<uint8_t, 2048>([](unsigned i) { return AlawLevel(i << 4) ^ kAlawInverted; });
constexpr auto kUlawCodes =
    Tabulate<uint8_t, 4096>([](unsigned i) { return UlawLevel((i << 3) + kUlawSilence) ^ kUlawInverted; });
constexpr auto kAlawSamples = DecodingTable(AlawMagnitude, kAlawInverted);
constexpr auto kUlawSamples = DecodingTable(UlawMagnitude, kUlawInverted);

// The first 16 mu-law levels share eight A-law levels. The others take one each, and leave out eight.
constexpr auto kUlawToAlaw = Tabulate<uint8_t, 256>([](unsigned code) {
  unsigned level = ~code & kLevelBits;
  level = level < 16 ? level / 2 : level - 8;
  for (const unsigned left_out : {25, 27, 29, 31, 44, 46, 62, 79}) level += level >= left_out;
  return (code & kPositive) | (level ^ kAlawInverted);
});

// On the way back, eight A-law levels repeat the mu-law level of the one below them.
constexpr auto kAlawToUlaw = Tabulate<uint8_t, 256>([](unsigned code) {
  const unsigned from = (code ^ kAlawInverted) & kLevelBits;
  unsigned level = from < 8 ? 2 * from + 1 : from + 8;
  for (const unsigned repeating : {25, 27, 29, 31, 45, 47, 63, 79}) level -= from >= repeating;
  return (code & kPositive) | (level ^ kUlawInverted);
});

unsigned MagnitudeOf(int16_t sample) {
  return std::min<int>(std::abs(sample), INT16_MAX);
}

uint8_t WithSignOf(int16_t sample, uint8_t code) {
  return sample < 0 ? code : code | kPositive;
}

template <auto kConvert, typename In, typename Out>
size_t ConvertBlock(In in, Out out) {
  const size_t count = std::min(in.size(), out.size());
  std::ranges::transform(in.first(count), out.begin(), kConvert);
  return count;
}

}  // namespace

uint8_t G711_LinearToAlawSample(int16_t sample) {
  return WithSignOf(sample, kAlawCodes[MagnitudeOf(sample) >> 4]);
}

uint8_t G711_LinearToUlawSample(int16_t sample) {
  const unsigned magnitude = MagnitudeOf(sample);
  return WithSignOf(sample, magnitude < kUlawSilence ? kUlawInverted : kUlawCodes[(magnitude - kUlawSilence) >> 3]);
}

int16_t G711_AlawToLinearSample(uint8_t code) {
  return kAlawSamples[code];
}

int16_t G711_UlawToLinearSample(uint8_t code) {
  return kUlawSamples[code];
}

size_t G711_LinearToAlaw(Samples in, MutableBytes out) {
  return ConvertBlock<G711_LinearToAlawSample>(in, out);
}

size_t G711_LinearToUlaw(Samples in, MutableBytes out) {
  return ConvertBlock<G711_LinearToUlawSample>(in, out);
}

size_t G711_AlawToLinear(Bytes in, MutableSamples out) {
  return ConvertBlock<G711_AlawToLinearSample>(in, out);
}

size_t G711_UlawToLinear(Bytes in, MutableSamples out) {
  return ConvertBlock<G711_UlawToLinearSample>(in, out);
}

uint8_t G711_UlawToAlaw(uint8_t code) {
  return kUlawToAlaw[code];
}

uint8_t G711_AlawToUlaw(uint8_t code) {
  return kAlawToUlaw[code];
}

}  // namespace davoravevor
