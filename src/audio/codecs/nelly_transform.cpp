// The 256 values of an inverse MDCT are the 128 of a type-IV cosine transform, each standing twice. That transform in
// turn is a complex FFT of 64 points between two rotations.

#include "audio/codecs/nelly_transform.h"

#include <algorithm>
#include <complex>
#include <numbers>

namespace davoravevor {
namespace {

constexpr size_t kLast = kNellyHalfSamples - 1;
constexpr size_t kPoints = kNellyHalfSamples / 2;
constexpr float kScale = 1.0f / 8;

using Complex = std::complex<float>;
using Points = std::array<Complex, kPoints>;

// Turns clockwise by `steps` x pi / 512, less than a half turn.
Complex Rotation(size_t steps) {
  static const auto kRotations = [] {
    std::array<Complex, 512> rotations;
    for (size_t i = 0; i < rotations.size(); ++i) rotations[i] = Complex(std::polar(1.0, -std::numbers::pi * i / 512));
    return rotations;
  }();
  return kRotations[steps];
}

Points NellyPreRotate(const NellyHalf& spectrum) {
  Points points;
  for (size_t k = 0; k < kPoints; ++k) {
    points[k] = Complex(spectrum[2 * k], spectrum[kLast - 2 * k]) * Rotation(4 * k + 1);
  }
  return points;
}

void NellyBitReverse(Points& points) {
  for (size_t k = 0; k < kPoints; ++k) {
    size_t reversed = 0;
    for (size_t bit = 1; bit < kPoints; bit *= 2) reversed = 2 * reversed + ((k & bit) != 0);
    if (reversed > k) std::swap(points[k], points[reversed]);
  }
}

// Joins transforms of `size` points in pairs.
void NellyFftPass(Points& points, size_t size) {
  for (size_t first = 0; first < kPoints; first += 2 * size) {
    for (size_t k = 0; k < size; ++k) {
      const Complex turned = points[first + size + k] * Rotation(512 / size * k);
      points[first + size + k] = points[first + k] - turned;
      points[first + k] += turned;
    }
  }
}

NellyHalf NellyPostRotate(const Points& points) {
  NellyHalf values;
  for (size_t k = 0; k < kPoints; ++k) {
    const Complex turned = points[k] * Rotation(4 * k) * kScale;
    values[2 * k] = turned.real();
    values[kLast - 2 * k] = -turned.imag();
  }
  return values;
}

// The upper values belong to this half, the lower ones to the next.
NellyHalf NellyOverlapWindow(const NellyHalf& values, NellyOverlap* overlap) {
  NellyHalf samples;
  for (size_t n = 0; n < kPoints; ++n) {
    const Complex window = Rotation(2 * n + 1);
    const float rising = -window.imag(), falling = window.real();
    const float current = values[kPoints + n], earlier = (*overlap)[kPoints - 1 - n];
    samples[n] = rising * current - falling * earlier;
    samples[kLast - n] = -falling * current - rising * earlier;
  }
  std::copy_n(values.begin(), kPoints, overlap->begin());
  return samples;
}

}  // namespace

NellyHalf NellySynthesize(const NellyHalf& spectrum, NellyOverlap* overlap) {
  Points points = NellyPreRotate(spectrum);
  NellyBitReverse(points);
  for (size_t size = 1; size < kPoints; size *= 2) NellyFftPass(points, size);
  return NellyOverlapWindow(NellyPostRotate(points), overlap);
}

}  // namespace davoravevor
