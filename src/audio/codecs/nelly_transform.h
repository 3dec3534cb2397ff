#pragma once

#include <array>
#include <cstddef>

namespace davoravevor {

inline constexpr size_t kNellyHalfSamples = 128;

using NellyHalf = std::array<float, kNellyHalfSamples>;
using NellyOverlap = std::array<float, kNellyHalfSamples / 2>;

// The inverse MDCT of a spectrum under a sine window, added to what the one before has left in `overlap`.
NellyHalf NellySynthesize(const NellyHalf& spectrum, NellyOverlap* overlap);

}  // namespace davoravevor
