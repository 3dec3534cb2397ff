#include "recfile/mp4_clock.h"

#include <algorithm>

namespace davoravevor {
namespace {

constexpr int64_t kMaxLeap = int64_t{6} * 3600 * 1'000'000;
constexpr int64_t kStepOverLeap = 40'000;

bool IsNear(uint64_t time, int64_t latest, int64_t max_back) {
  return time - latest + max_back <= static_cast<uint64_t>(max_back + kMaxLeap);
}

}  // namespace

int64_t Mp4Clock::Advance(Medium* own, const Medium& other, uint64_t stamp) {
  // A medium starts on the clock that the other is on, and its first stamp may lie as far before the other's latest as
  // after it. Later stamps are judged by the medium's own latest alone: the other may lag by any time.
  if (!own->latest) own->origin = other.origin;
  const auto fits = [&](uint64_t origin) {
    return own->latest ? IsNear(stamp - origin, *own->latest, kMaxStepBack)
                       : other.latest && IsNear(stamp - origin, *other.latest, kMaxLeap);
  };
  if (!fits(own->origin)) {
    const int64_t latest = std::max(own->latest.value_or(0), other.latest.value_or(0));
    const bool other_stepped = other.origin != own->origin;
    own->origin = other_stepped && fits(other.origin) ? other.origin : stamp - (latest + kStepOverLeap);
  }
  const auto time = static_cast<int64_t>(stamp - own->origin);
  own->latest = std::max(own->latest.value_or(time), time);
  return time;
}

}  // namespace davoravevor
