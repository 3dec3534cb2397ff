#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <span>

#include "audio/codecs/nelly_transform.h"

// The Nellymoser speech decoder. A packet holds the levels of 23 bands, and then the spectra of two halves of 128
// samples, coded with as many bits for each coefficient as those levels give it.
namespace davoravevor {

inline constexpr size_t kNellyPacketBytes = 64;
inline constexpr size_t kNellyPacketSamples = 2 * kNellyHalfSamples;

using NellyPacket = std::span<const uint8_t, kNellyPacketBytes>;
using NellyOutput = std::array<float, kNellyPacketSamples>;

struct NellyState {
  NellyOverlap overlap = {};
  std::minstd_rand noise;  // our own, since rand() belongs to the host
};

std::unique_ptr<NellyState> NellyDecoderCreate();

NellyOutput NellyDecodePacket(NellyState* state, NellyPacket packet);

std::array<int16_t, kNellyPacketSamples> NellyFloatToS16(const NellyOutput& values);

}  // namespace davoravevor
