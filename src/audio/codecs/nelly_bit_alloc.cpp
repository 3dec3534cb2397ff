// A coefficient gets as many bits as its level stands above a water line, and the search is for the line that uses up
// the bits. The encoder runs the same search and doesn't send the result, so every rounding here is part of the format.

#include "audio/codecs/nelly_bit_alloc.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <numeric>

namespace davoravevor {
namespace {

constexpr int kMaxCoefficientBits = 6;
constexpr int kStepFactor = 4228;  // 16 / 124, with 15 bits of fraction
constexpr int kMaxRounds = 20;

int32_t Shift(int32_t value, int left) {
  return left >= 0 ? value << left : value >> -left;
}

// The doublings that take a magnitude to `width` bits.
int NellyHeadroom(int32_t value, int width = 31) {
  return width - static_cast<int>(std::bit_width(static_cast<uint32_t>(std::abs(value))));
}

// Levels in 16 bits, of which `fraction` lie below the worth of one bit of code.
struct ScaledLevels {
  NellyIntegers values;
  int fraction;

  int BitsOf(int32_t value, int32_t line) const {
    const int above = std::max(0, value - static_cast<int16_t>(line));
    return std::min(kMaxCoefficientBits, ((above >> (fraction - 1)) + 1) >> 1);
  }
};

ScaledLevels Scale(const NellyIntegers& levels) {
  const int shift = NellyHeadroom(std::ranges::max(levels)) - 16;
  ScaledLevels scaled = {{}, shift + 11};
  std::ranges::transform(levels, scaled.values.begin(),
                         [=](int32_t level) { return 3 * static_cast<int16_t>(Shift(level, shift)) >> 2; });
  return scaled;
}

struct Trial {
  int32_t line;
  int excess;  // bits used beyond those of a half
};

Trial NellySumBits(const ScaledLevels& levels, int32_t line) {
  int used = 0;
  for (const int32_t value : levels.values) used += levels.BitsOf(value, line);
  return {line, used - kNellyHalfBits};
}

// The line if no coefficient were held at 0 or 6 bits.
int32_t FirstGuess(const ScaledLevels& levels) {
  const int32_t surplus =
      std::accumulate(levels.values.begin(), levels.values.end(), 0) - (kNellyHalfBits << levels.fraction);
  const int doublings = NellyHeadroom(surplus);
  return Shift((surplus << doublings >> 16) * kStepFactor >> 15, 12 - doublings);
}

int32_t FindLine(const ScaledLevels& levels) {
  Trial trial = NellySumBits(levels, FirstGuess(levels));
  if (trial.excess == 0) return trial.line;

  // Walk in equal steps until the excess changes its sign.
  const int doublings = NellyHeadroom(trial.excess, 15);
  const int32_t step = Shift((trial.excess << doublings) * kStepFactor >> 15, levels.fraction - doublings - 4);
  Trial before = trial;
  int round = 1;
  for (; round < kMaxRounds; ++round) {
    before = trial;
    trial = NellySumBits(levels, trial.line + step);
    if (trial.excess * before.excess <= 0) break;
  }

  // Spend the rounds that are left on halving the last step.
  Trial under = trial.excess <= 0 ? trial : before;
  Trial over = trial.excess <= 0 ? before : trial;
  for (; trial.excess != 0 && round < kMaxRounds; ++round) {
    trial = NellySumBits(levels, (under.line + over.line) >> 1);
    (trial.excess <= 0 ? under : over) = trial;
  }
  return std::abs(under.excess) <= std::abs(over.excess) ? under.line : over.line;
}

}  // namespace

NellyIntegers NellyBitAlloc(const NellyIntegers& levels) {
  const ScaledLevels scaled = Scale(levels);
  const int32_t line = FindLine(scaled);
  NellyIntegers bits;
  int left = kNellyHalfBits;  // the highest coefficients go without when the line is too low
  for (size_t j = 0; j < bits.size(); ++j) {
    bits[j] = std::min(left, scaled.BitsOf(scaled.values[j], line));
    left -= bits[j];
  }
  return bits;
}

}  // namespace davoravevor
