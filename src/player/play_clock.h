#pragma once

#include <atomic>
#include <cstdint>

#include "platform/mutex_lock.h"

namespace davoravevor {

// Milliseconds from one stamp to the next; 40 when they run backward.
uint32_t PtsDiffToMs(uint64_t from, uint64_t to);

// Says when a player's next picture is due. No call waits for anything, so callbacks may use all of them.
class PlayClock {
 public:
  PlayClock() { ResetPlayTick(); }

  void Pause(bool pause);
  bool IsPaused() const { return paused_; }

  // 0 and 1: normal. N > 1: N times faster. N < 0: 2 |N| times slower. Ends a pause.
  void SetPlayRate(int32_t rate);

  void SetBackward(bool backward) { backward_ = backward; }
  bool IsBackward() const { return backward_; }

  // Only I-frames are played.
  bool IsFastPlay() const { return backward_ || rate_ >= kFastRate; }

  // Milliseconds to wait between two pictures at the current rate and direction. A `current` of 0 is no picture yet.
  uint32_t CalcFrameInterval(uint64_t current, uint64_t next) const;
  // The same forward at the normal rate, which live play keeps whatever the rate.
  static uint32_t CalcNormalInterval(uint64_t current, uint64_t next);
  // The variant for a file that is read backward, where a negative rate speeds play up.
  uint32_t CalcFrameIntervalEx(uint64_t current, uint64_t next) const;

  // True when `interval_ms` have passed since the last picture was due, and the next interval then begins. Otherwise
  // `*wait_ms` is what remains.
  bool IsTimeToPlay(uint32_t interval_ms, uint32_t* wait_ms);

  // Begins the next interval now, and forgets any lateness.
  void ResetPlayTick();

  // Milliseconds by which the last picture that was due came late.
  uint32_t GetLateness() const;

 private:
  static constexpr int32_t kFastRate = 5;

  std::atomic<bool> backward_ = false;

  mutable CMutexLock lock_;
  std::atomic<bool> paused_ = false;  // written under the lock
  std::atomic<int32_t> rate_ = 0;     // likewise
  uint32_t tick_ GUARDED_BY(lock_) = 0;
  uint32_t carry_ GUARDED_BY(lock_) = 0;  // how late the last picture was
};

}  // namespace davoravevor
