/*
 * Turns each 64-byte packet into 256 samples. The band levels are read first, since they yield
 * both the gain of every coefficient and, through NellyBitAlloc, the width of every code that
 * follows. Each half is then dequantized into a spectrum and handed to NellySynthesize. NellyState
 * carries the overlap and the noise generator from one packet to the next, so a stream needs a
 * state of its own and its packets in order.
 */
#include "audio/codecs/nelly.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/codecs/nelly_bit_alloc.h"
#include "platform/samples.h"

namespace davoravevor {
namespace {

// The sizes add up to 124, kNellyCoefficients, which keeps the fills in NellyDecodePacket within
// their arrays.
constexpr uint8_t kBandSizes[] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 7, 8, 9, 10, 12, 14, 15};

// Levels are logarithms: 2048 doubles the gain.
constexpr int16_t kFirstLevels[64] = {
    3134,  5342,  6870,  7792,  8569,  9185,  9744,  10191, 10631, 11061, 11434, 11770, 12116, 12513, 12925, 13300,
    13674, 14027, 14352, 14716, 15117, 15477, 15824, 16157, 16513, 16804, 17090, 17401, 17679, 17948, 18238, 18520,
    18764, 19078, 19381, 19640, 19921, 20205, 20500, 20813, 21162, 21465, 21794, 22137, 22453, 22756, 23067, 23350,
    23636, 23926, 24227, 24521, 24819, 25107, 25414, 25730, 26120, 26497, 26895, 27344, 27877, 28463, 29426, 31355};
constexpr int16_t kLevelSteps[32] = {-11725, -9420, -7910, -6801, -5948, -5233, -4599, -4039, -3507, -3030, -2596,
                                     -2170,  -1774, -1383, -1016, -660,  -329,  -1,    337,   696,   1085,  1512,
                                     1962,   2433,  2968,  3569,  4314,  5279,  6622,  8154,  10076, 12975};

// The values of the codes of b bits begin at 2^b - 1.
constexpr float kCodeValues[127] = {
    0,
    // 1 bit
    -0.847256005f, 0.722470999f,
    // 2 bits
    -1.52474797f, -0.453148007f, 0.375360996f, 1.47178996f,
    // 3 bits
    -1.98225796f, -1.19293797f, -0.582937002f, -0.0693780035f, 0.390956998f, 0.906920016f, 1.486274f, 2.22154093f,
    // 4 bits
    -2.38878703f, -1.80675399f, -1.41054201f, -1.07736099f, -0.799501002f, -0.555810988f, -0.333402008f, -0.132449001f,
    0.0568020009f, 0.254877001f, 0.477355003f, 0.738685012f, 1.04430604f, 1.39544594f, 1.80987501f, 2.39187598f,
    // 5 bits
    -2.38938308f, -1.98846805f, -1.75140405f, -1.56431198f, -1.39221299f, -1.216465f, -1.04694998f, -0.890510023f,
    -0.764558017f, -0.645457983f, -0.52592802f, -0.405954987f, -0.302971989f, -0.209690005f, -0.123986997f,
    -0.0479229987f, 0.025773f, 0.100134f, 0.173718005f, 0.258554012f, 0.352290004f, 0.456988007f, 0.576775014f,
    0.700316012f, 0.842552006f, 1.00938797f, 1.18213499f, 1.35345602f, 1.53208196f, 1.73326194f, 1.97223496f,
    2.39781404f,
    // 6 bits
    -2.5756309f, -2.05733204f, -1.89849198f, -1.77278101f, -1.66626f, -1.57421803f, -1.49933195f, -1.43166399f,
    -1.36522806f, -1.30009902f, -1.22809303f, -1.15885794f, -1.09212506f, -1.013574f, -0.920284986f, -0.828705013f,
    -0.737488985f, -0.644775987f, -0.559094012f, -0.485713989f, -0.411031991f, -0.345970005f, -0.285115987f,
    -0.234162003f, -0.187058002f, -0.144250005f, -0.110716999f, -0.0739680007f, -0.0365610011f, -0.00732900016f,
    0.0203610007f, 0.0479039997f, 0.0751969963f, 0.0980999991f, 0.122038998f, 0.145899996f, 0.169434994f, 0.197045997f,
    0.225243002f, 0.255686998f, 0.287010014f, 0.319709986f, 0.352582991f, 0.388906986f, 0.433492005f, 0.476945996f,
    0.520482004f, 0.564453006f, 0.612204015f, 0.668592989f, 0.734165013f, 0.803215981f, 0.878404021f, 0.956620991f,
    1.03970695f, 1.12937701f, 1.22111595f, 1.30802798f, 1.40248001f, 1.50568199f, 1.62277305f, 1.77249599f, 1.94308805f,
    2.29039311f};

// One first level of 6 bits and 22 steps of 5 make 6 + 110 = 116. Two halves of 198 bits bring
// that to 512, the whole packet.
constexpr size_t kEnvelopeBits = 116;

// Far beyond what 16 bits hold, yet low enough for the transform to stay finite whatever a packet says.
constexpr double kMaxGainExponent = 100;

// The lowest bit of a byte comes first.
unsigned NellyGetBits(NellyPacket packet, size_t* position, int count) {
  unsigned value = 0;
  for (int i = 0; i < count; ++i, ++*position) {
    // Bits enter the value from the bottom up. After a 6-bit read from position 0, a 5-bit read
    // takes bits 6 and 7 of byte 0 as its two lowest, then bits 0 to 2 of byte 1.
    value |= (packet[*position / 8 % packet.size()] >> *position % 8 & 1) << i;
  }
  return value;
}

}  // namespace

std::unique_ptr<NellyState> NellyDecoderCreate() {
  // The generator starts from its default seed, so the same packets give the same noise in every
  // new decoder.
  return std::make_unique<NellyState>();
}

NellyOutput NellyDecodePacket(NellyState* state, NellyPacket packet) {
  NellyIntegers levels;
  std::array<float, kNellyCoefficients> gains;
  size_t position = 0, first = 0;
  int32_t level = 0;
  for (const size_t size : kBandSizes) {
    level +=
        first == 0 ? kFirstLevels[NellyGetBits(packet, &position, 6)] : kLevelSteps[NellyGetBits(packet, &position, 5)];
    std::fill_n(&levels[first], size, level);
    // Only the gain is capped; NellyBitAlloc gets the level as it is. The largest first level and
    // 22 of the largest steps reach 316805, an exponent of about 155, while a float ends below
    // 2^128.
    std::fill_n(&gains[first], size, static_cast<float>(std::exp2(std::min(level / 2048.0, kMaxGainExponent))));
    first += size;
  }
  const NellyIntegers bits = NellyBitAlloc(levels);

  NellyOutput output;
  for (size_t half = 0; half < 2; ++half) {
    // The halves begin at bits 116 and 314 whatever was read before, so bits that the allocation
    // leaves over are skipped.
    position = kEnvelopeBits + half * kNellyHalfBits;
    // The packet codes 124 of the 128 values; the top four stay zero.
    NellyHalf spectrum = {};
    for (size_t j = 0; j < kNellyCoefficients; ++j) {
      constexpr float kNoise = std::numbers::sqrt2_v<float> / 2;
      // A 2-bit code of 1 picks entry 3 + 1, about -0.453. A coefficient without bits reads
      // nothing from the packet and gets noise of fixed size and random sign.
      const float value = bits[j] > 0 ? kCodeValues[(1 << bits[j]) - 1 + NellyGetBits(packet, &position, bits[j])]
                                      : (state->noise() % 2 ? -kNoise : kNoise);
      spectrum[j] = value * gains[j];
    }
    std::ranges::copy(NellySynthesize(spectrum, &state->overlap), &output[half * kNellyHalfSamples]);
  }
  return output;
}

std::array<int16_t, kNellyPacketSamples> NellyFloatToS16(const NellyOutput& values) {
  std::array<int16_t, kNellyPacketSamples> pcm;
  std::ranges::transform(values, pcm.begin(), ClipSample);
  return pcm;
}

}  // namespace davoravevor
