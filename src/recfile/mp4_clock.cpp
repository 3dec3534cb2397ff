#include "recfile/mp4_clock.h"

#include <algorithm>

namespace davoravevor {
namespace {

constexpr uint64_t kMaxLeap = 6 * 3600 * 1'000'000ULL;
constexpr int64_t kStepOverLeap = 40'000;

bool IsNear(uint64_t time, int64_t other) {
  return time - other + kMaxLeap <= 2 * kMaxLeap;
}

}  // namespace

int64_t Mp4Clock::Advance(Medium* own, const Medium& other, uint64_t stamp) {
  const auto fits = [&](uint64_t origin) {
    return IsNear(stamp - origin, own->latest) || IsNear(stamp - origin, other.latest);
  };
  if (!fits(own->origin)) {
    own->origin = fits(other.origin) ? other.origin : stamp - (std::max(own->latest, other.latest) + kStepOverLeap);
  }
  const auto time = static_cast<int64_t>(stamp - own->origin);
  own->latest = std::max(own->latest, time);
  return time;
}

}  // namespace davoravevor
