#include "foundation/settings.h"

#include <algorithm>

namespace davoravevor {

double ClampAudioGain(double gain) {
  constexpr double kMinGain = 1.0;
  constexpr double kMaxGain = 25.0;
  return gain < kMaxGain ? std::max(gain, kMinGain) : kMaxGain;
}

}  // namespace davoravevor
