#pragma once

#include <atomic>

#include "foundation/tick.h"

namespace davoravevor::test {

// While it lives, the library's tick count moves only when the test says so.
class ManualClock {
 public:
  explicit ManualClock(uint32_t start = 100000) {
    now_ = start;
    SetTickSource([] { return now_.load(); });
  }
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;
  ~ManualClock() { SetTickSource(nullptr); }

  void Advance(uint32_t ms) { now_ += ms; }

 private:
  static inline std::atomic<uint32_t> now_;
};

}  // namespace davoravevor::test
