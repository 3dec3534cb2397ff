#include "player/stamp_steps.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <utility>

#include "foundation/tick.h"

namespace davoravevor {
namespace {

constexpr int64_t kMarginMs = 250;           // above jitter, below the smallest step that a still would show
constexpr uint32_t kForgetAfterMs = 120000;  // longer than any frame stays queued
constexpr int64_t kDefaultFrameMs = 40;

int64_t SignedMs(uint64_t from, uint64_t to) {
  return (static_cast<int64_t>(to - from)) / 1000;
}

}  // namespace

void StampSteps::Reset() {
  CAutoLock guard(&lock_);
  has_last_ = false;
  leap_count_ = 0;
  step_count_ = 0;
}

void StampSteps::OnFrame(uint64_t stamp, uint32_t tick) {
  CAutoLock guard(&lock_);
  const bool had_last = std::exchange(has_last_, true);
  const uint64_t last_stamp = std::exchange(last_stamp_, stamp);
  const uint32_t passed_ms = tick - std::exchange(last_tick_, tick);
  if (!had_last) return;

  const int64_t leap_ms = SignedMs(last_stamp, stamp);
  const size_t known = std::min(leap_count_, kRecentLeaps);
  const auto recent = std::span(leaps_).first(known);
  const int64_t longest_ms = known == 0 ? 0 : *std::ranges::max_element(recent);
  // A stream's own leaps take a few frames to tell.
  const bool is_step = known >= 2 && (leap_ms > std::max<int64_t>(passed_ms, longest_ms) + kMarginMs ||
                                      leap_ms < -(longest_ms + kMarginMs));
  if (!is_step) {
    if (leap_ms > 0) leaps_[leap_count_++ % kRecentLeaps] = leap_ms;
    arrived_ms_ += leap_ms;
    return;
  }
  const int64_t frame_ms = known == 0 ? kDefaultFrameMs : *std::ranges::min_element(recent);
  steps_[step_count_++ % steps_.size()] = {{leap_ms, frame_ms, longest_ms + kMarginMs}, tick};
  arrived_ms_ += frame_ms;
}

StampSteps::Known StampSteps::Steps() const {
  Known known;
  CAutoLock guard(&lock_);
  const uint32_t now = GetTickCount();
  for (size_t i = 0; i < std::min(step_count_, steps_.size()); ++i) {
    if (now - steps_[i].tick < kForgetAfterMs) known.steps_[known.count_++] = steps_[i].step;
  }
  return known;
}

std::optional<int64_t> StampSteps::Known::Across(uint64_t from, uint64_t to) const {
  const int64_t ms = SignedMs(from, to);
  // Two pictures on either side of a step lie as far apart as its leap, give or take the stream's own leaps.
  for (size_t i = 0; i < count_; ++i) {
    const Step& step = steps_[i];
    if (std::abs(ms - step.leap_ms) <= step.tolerance_ms) return ms - step.leap_ms + step.frame_ms;
  }
  return std::nullopt;
}

int64_t StampSteps::Known::Between(uint64_t from, uint64_t to) const {
  return Across(from, to).value_or(SignedMs(from, to));
}

}  // namespace davoravevor
