#include "player/group_clock.h"

#include <algorithm>
#include <utility>

namespace davoravevor {
namespace {

constexpr uint64_t kOverrun = 50'000;       // the clock stays less than this past the newest stamp
constexpr uint64_t kLead = 500'000;         // frames are released this far ahead of the clock
constexpr uint64_t kFarBehind = 5'000'000;  // backward, a frame further off than this isn't waited for

}  // namespace

void GroupClock::OnFrame(FrameType type, uint64_t stamp) {
  CAutoLock guard(&lock_);
  if (type == ZOVORURE_FRAME_STREAM_ATTR) {
    Reset();
    i_frame_seen_ = false;
  }
  if (first_stamp_ == 0) first_stamp_ = max_stamp_ = stamp;
  if (type == ZOVORURE_FRAME_STREAM_ATTR || type == ZOVORURE_FRAME_RESERVED) return;

  if (IsIFrame(type) && !std::exchange(i_frame_seen_, true)) {
    play_stamp_ = 0;
    first_stamp_ = max_stamp_ = stamp;
  }
  max_stamp_ = std::max(max_stamp_, stamp);
  if (stamp < first_stamp_ && (i_frame_seen_ ? IsIFrame(type) : FrameClass(type) == kClassAudio)) {
    play_stamp_ = 0;
    first_stamp_ = stamp;
  }
}

void GroupClock::Reset() {
  CAutoLock guard(&lock_);
  play_stamp_ = first_stamp_ = max_stamp_ = 0;
}

// Where the clock has to stop in its direction.
uint64_t GroupClock::Limit() const {
  if (backward_) return first_stamp_ != 0 ? std::min(first_stamp_, play_stamp_) : play_stamp_;
  return std::max(max_stamp_ + kOverrun - 1, play_stamp_);
}

void GroupClock::Advance(uint32_t elapsed_ms) {
  CAutoLock guard(&lock_);
  if (play_stamp_ == 0) {
    play_stamp_ = first_stamp_;
    return;
  }
  if (paused_) return;
  const uint64_t real = uint64_t{elapsed_ms} * 1000;
  const uint64_t delta = rate_ >= 0 ? real * std::max(rate_, 1) : real / -int64_t{rate_};
  if (backward_) {
    play_stamp_ -= std::min(delta, play_stamp_ - Limit());
  } else {
    play_stamp_ += std::min(delta, Limit() - play_stamp_);
  }
}

bool GroupClock::CanAdvance() const {
  CAutoLock guard(&lock_);
  return play_stamp_ == 0 ? first_stamp_ != 0 : !paused_ && play_stamp_ != Limit();
}

bool GroupClock::IsFrameDue(uint64_t stamp) const {
  CAutoLock guard(&lock_);
  if (!backward_) return stamp < play_stamp_ + kLead;
  return play_stamp_ < stamp + kLead || play_stamp_ > stamp + kFarBehind;
}

uint64_t GroupClock::GetPlayStamp() const {
  CAutoLock guard(&lock_);
  return play_stamp_;
}

uint32_t GroupClock::GetPlaySeconds() const {
  CAutoLock guard(&lock_);
  if (first_stamp_ == 0 || play_stamp_ < first_stamp_) return 0;
  return static_cast<uint32_t>((play_stamp_ - first_stamp_) / 1'000'000);
}

void GroupClock::SetPlayStamp(uint64_t stamp) {
  CAutoLock guard(&lock_);
  if (play_stamp_ == 0 || stamp < max_stamp_) play_stamp_ = stamp;
}

void GroupClock::Seek(uint64_t stamp) {
  CAutoLock guard(&lock_);
  play_stamp_ = stamp;
}

void GroupClock::Pause(bool pause) {
  CAutoLock guard(&lock_);
  paused_ = pause;
}

bool GroupClock::IsPaused() const {
  CAutoLock guard(&lock_);
  return paused_;
}

void GroupClock::SetRate(int32_t rate) {
  CAutoLock guard(&lock_);
  rate_ = rate;
}

bool GroupClock::SetBackward(bool backward) {
  CAutoLock guard(&lock_);
  return std::exchange(backward_, backward) != backward;
}

}  // namespace davoravevor
