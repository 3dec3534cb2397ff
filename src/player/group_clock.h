#pragma once

#include <cstdint>

#include "foundation/frame_type.h"
#include "platform/mutex_lock.h"

namespace davoravevor {

// The one stamp that all channels of a playback group follow. It runs between the stamps that have arrived.
class GroupClock {
 public:
  // Takes note of a frame from the host.
  void OnFrame(FrameType type, uint64_t stamp);
  // Forgets all stamps.
  void Reset();

  // Starts the clock when it can start, and moves it by `elapsed_ms` of real time.
  void Advance(uint32_t elapsed_ms);
  // False while Advance would change nothing.
  bool CanAdvance() const;

  bool IsFrameDue(uint64_t stamp) const;

  // 0 until the clock has started.
  uint64_t GetPlayStamp() const;
  uint32_t GetPlaySeconds() const;
  // Has no effect when the clock has started and nothing so late has arrived.
  void SetPlayStamp(uint64_t stamp);
  void Seek(uint64_t stamp);

  void Pause(bool pause);
  bool IsPaused() const;
  // N > 0: N times faster. N < 0: |N| times slower.
  void SetRate(int32_t rate);
  // True when that changed the direction.
  bool SetBackward(bool backward);

 private:
  uint64_t Limit() const REQUIRES(lock_);

  mutable CMutexLock lock_;
  uint64_t play_stamp_ GUARDED_BY(lock_) = 0;
  uint64_t first_stamp_ GUARDED_BY(lock_) = 0;
  uint64_t max_stamp_ GUARDED_BY(lock_) = 0;
  int32_t rate_ GUARDED_BY(lock_) = 0;
  bool paused_ GUARDED_BY(lock_) = false;
  bool backward_ GUARDED_BY(lock_) = false;
  bool i_frame_seen_ GUARDED_BY(lock_) = false;  // since the last attribute block
};

}  // namespace davoravevor
