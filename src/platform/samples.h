#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/bytes.h"

namespace davoravevor {

// 16-bit PCM, with the channels interleaved.
using Samples = std::span<const int16_t>;
using MutableSamples = std::span<int16_t>;

inline Bytes BytesOfSamples(Samples samples) {
  return {reinterpret_cast<const uint8_t*>(samples.data()), samples.size_bytes()};
}

// Fills `out` from PCM at any alignment. Gives the samples that it filled.
inline Samples LoadSamples(Bytes pcm, MutableSamples out) {
  out = out.first(std::min(out.size(), pcm.size() / sizeof(int16_t)));
  std::copy_n(pcm.begin(), out.size_bytes(), reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

// Truncates toward zero, and clips what lies beyond 16 bits.
constexpr int16_t ClipSample(double value) {
  return value >= INT16_MAX ? INT16_MAX : value > INT16_MIN ? static_cast<int16_t>(value) : INT16_MIN;
}

}  // namespace davoravevor
