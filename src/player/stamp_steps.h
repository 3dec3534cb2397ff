#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/mutex_lock.h"

namespace davoravevor {

// Tells a camera whose clock was set from a backlog or a pause. A video frame whose stamp leaps further ahead of the
// frame before it than the time that passed between their arrivals, and than the stream's own leaps, or goes back
// further than reordering does, begins a new clock: the leap is a step, and counts as one frame's time.
class StampSteps {
  static constexpr size_t kMaxSteps = 8;

 public:
  // For each video frame of a live stream as it arrives, in order, with the tick of its arrival.
  void OnFrame(uint64_t stamp, uint32_t tick);
  void Reset();

  // What the steps of the last minutes are, taken at once, so that they can be used under another lock.
  class Known {
   public:
    // Milliseconds of play from a picture stamped `from` to one stamped `to` shortly after it, a step between them
    // counted as one frame's time. Negative when `to` stands before `from` on the same clock.
    int64_t Between(uint64_t from, uint64_t to) const;
    // The same, only when a step lies between them.
    std::optional<int64_t> Across(uint64_t from, uint64_t to) const;

   private:
    friend class StampSteps;
    struct Step {
      int64_t leap_ms;       // of the stamps
      int64_t frame_ms;      // what it counts as
      int64_t tolerance_ms;  // how far two pictures on either side of it may lie from its leap
    };
    std::array<Step, kMaxSteps> steps_{};
    size_t count_ = 0;
  };
  Known Steps() const;

  // Milliseconds of the stream that have arrived, steps counted as frames. Only differences mean anything.
  int64_t ArrivedMs() const { return arrived_ms_; }

 private:
  static constexpr size_t kRecentLeaps = 8;

  struct Noted {
    Known::Step step;
    uint32_t tick;  // of its arrival
  };

  mutable CMutexLock lock_;
  bool has_last_ GUARDED_BY(lock_) = false;
  uint64_t last_stamp_ GUARDED_BY(lock_) = 0;
  uint32_t last_tick_ GUARDED_BY(lock_) = 0;
  std::array<int64_t, kRecentLeaps> leaps_ GUARDED_BY(lock_){};  // the latest that were no step, all forward
  size_t leap_count_ GUARDED_BY(lock_) = 0;
  std::array<Noted, kMaxSteps> steps_ GUARDED_BY(lock_){};  // a ring
  size_t step_count_ GUARDED_BY(lock_) = 0;
  std::atomic<int64_t> arrived_ms_ = 0;
};

}  // namespace davoravevor
