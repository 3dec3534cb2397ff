#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace davoravevor {

inline constexpr size_t kNellyCoefficients = 124;
inline constexpr int kNellyHalfBits = 198;

using NellyIntegers = std::array<int32_t, kNellyCoefficients>;

// Shares the bits of a half among its coefficients by their levels, the first of which is positive. Each gets 0 to 6.
NellyIntegers NellyBitAlloc(const NellyIntegers& levels);

}  // namespace davoravevor
