/*
 * Turns the distance between two stamps into a wait at the current rate, and tells whether that
 * wait is over. Lateness is carried into the next interval, so that a delay is made up instead of
 * shifting all later pictures.
 */
#include "player/play_clock.h"

#include <algorithm>
#include <limits>

#include "foundation/tick.h"

namespace davoravevor {
namespace {

constexpr uint32_t kDefaultIntervalMs = 40;
constexpr uint32_t kLongestIntervalMs = 5000;  // anything longer is a gap in the recording, and is skipped

uint32_t Saturated(uint64_t ms) {
  return static_cast<uint32_t>(std::min<uint64_t>(ms, std::numeric_limits<uint32_t>::max()));
}

uint64_t SlowDownFactor(int32_t negative_rate) {
  // Widened before the multiplication, so that even the lowest int32_t doesn't overflow. A rate of
  // -3 gives 6.
  return -2 * int64_t{negative_rate};
}

}  // namespace

uint32_t PtsDiffToMs(uint64_t from, uint64_t to) {
  // Rounding the stamps, not their difference, keeps the errors from adding up: 30 pictures take 1000 ms, not 990.
  const auto nearest_ms = [](uint64_t stamp) { return stamp / 1000 + (stamp % 1000 >= 500); };
  // Stamps 33333 and 66666 round to 33 and 67, which makes 34 ms.
  return to < from ? kDefaultIntervalMs : Saturated(nearest_ms(to) - nearest_ms(from));
}

void PlayClock::Pause(bool pause) {
  // ResetPlayTick takes this lock again, so it has to be recursive.
  CAutoLock guard(&lock_);
  // Only the end of a pause begins an interval: "play" said again to a playing player keeps its pace.
  if (!pause && paused_) ResetPlayTick();
  paused_ = pause;
}

void PlayClock::SetPlayRate(int32_t rate) {
  CAutoLock guard(&lock_);
  // Going from 2 to 4 keeps the running interval; from 2 to 8, 2 to -1 or -2 to 1 begins a new
  // one.
  const bool changes_gear = rate_ >= 0 ? rate < 0 || rate >= kFastRate : rate >= 0;
  if (paused_ || changes_gear) ResetPlayTick();
  rate_ = rate;
  paused_ = false;
}

uint32_t PlayClock::CalcFrameInterval(uint64_t current, uint64_t next) const {
  uint32_t ms = kDefaultIntervalMs;
  if (current != 0) ms = backward_ ? PtsDiffToMs(next, current) : PtsDiffToMs(current, next);
  // Read once, since another thread may change it between the test and its use. An interval of 40
  // ms becomes 20 at rate 2 and 160 at -2.
  const int32_t rate = rate_;
  return rate >= 0 ? ms / std::max(rate, 1) : Saturated(ms * SlowDownFactor(rate));
}

uint32_t PlayClock::CalcNormalInterval(uint64_t current, uint64_t next) {
  return current == 0 ? kDefaultIntervalMs : PtsDiffToMs(current, next);
}

uint32_t PlayClock::CalcFrameIntervalEx(uint64_t current, uint64_t next) const {
  // Stamps fall when reading backward, hence the swapped arguments. At rate -2, 40 ms become 10.
  const uint32_t ms = current == 0 ? kDefaultIntervalMs : PtsDiffToMs(next, current);
  const int32_t rate = rate_;
  return rate >= 0 ? ms : static_cast<uint32_t>(ms / SlowDownFactor(rate));
}

bool PlayClock::IsTimeToPlay(uint32_t interval_ms, uint32_t* wait_ms) {
  CAutoLock guard(&lock_);
  if (interval_ms > kLongestIntervalMs) {
    ResetPlayTick();
    return true;
  }
  const uint32_t now = GetTickCount();
  const uint64_t passed = uint64_t{carry_} + (now - tick_);
  if (passed < interval_ms) {
    *wait_ms = static_cast<uint32_t>(interval_ms - passed);
    return false;
  }
  // With 47 ms passed of 40, 7 are carried and the next picture is due after 33.
  carry_ = Saturated(passed - interval_ms);
  tick_ = now;
  return true;
}

uint32_t PlayClock::GetLateness() const {
  CAutoLock guard(&lock_);
  return carry_;
}

void PlayClock::ResetPlayTick() {
  CAutoLock guard(&lock_);
  tick_ = GetTickCount();
  carry_ = 0;
}

}  // namespace davoravevor
