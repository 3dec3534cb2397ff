#pragma once

#include <array>
#include <cstdint>

namespace davoravevor {

// Samples of one channel in an AAC frame.
inline constexpr uint32_t kAacFrameSamples = 1024;

// By sampling-frequency index.
inline constexpr std::array<uint32_t, 13> kAacRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                       22050, 16000, 12000, 11025, 8000,  7350};

// The index whose rate is nearest, by the thresholds of ISO/IEC 14496-3, which end at 8000 Hz.
constexpr uint32_t NearestAacRateIndex(uint32_t rate) {
  constexpr uint32_t kLowest[] = {92017, 75132, 55426, 46009, 37566, 27713, 23004, 18783, 13856, 11502, 9391, 0};
  uint32_t index = 0;
  while (rate < kLowest[index]) ++index;
  return index;
}

// An AudioSpecificConfig: five bits of object type, four of rate index, four of channel configuration, three flags.
struct AacConfig {
  static constexpr AacConfig LowComplexity(uint32_t rate, uint32_t channels) {
    const uint32_t word = 2 << 11 | NearestAacRateIndex(rate) << 7 | (channels & 15) << 3;
    return {{static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)}};
  }

  constexpr uint32_t rate_index() const { return (bytes[0] & 7) << 1 | bytes[1] >> 7; }
  // 0 for an index outside the table.
  constexpr uint32_t rate() const { return rate_index() < kAacRates.size() ? kAacRates[rate_index()] : 0; }
  constexpr uint32_t channels() const { return bytes[1] >> 3 & 15; }

  bool operator==(const AacConfig&) const = default;

  std::array<uint8_t, 2> bytes;
};

}  // namespace davoravevor
