#pragma once

#include <cstdint>
#include <optional>

namespace davoravevor {

// Turns the recorder's stamps into microseconds from a recording's first picture.
//
// A stamp that lies hours after all that went before, or more than a quarter of a second before the latest of its own
// medium, is no pause in the stream and no picture out of order: the recorder's clock was set, or the stamp is
// damaged. Nor could the file store such a step. The medium then goes on from where it is, on a clock of its own, or on
// the other medium's when that has made the same step before, so that pictures and sound stay together.
//
// The quarter of a second lies above jitter, a few tens of milliseconds, and above what B-frames stamped with their
// display times go back: three frames are 120 ms at 25 frames a second, and 200 ms at 15. A smaller step back is taken
// for either, and its pictures are written just behind the latest until their stamps catch up with it. A clock that is
// set back by half a second or more becomes a new clock, so that the pictures after it keep their pace.
class Mp4Clock {
 public:
  explicit Mp4Clock(uint64_t first_stamp = 0) : video_{first_stamp, 0}, audio_{first_stamp, std::nullopt} {}

  int64_t VideoTime(uint64_t stamp) { return Advance(&video_, audio_, stamp); }
  int64_t AudioTime(uint64_t stamp) { return Advance(&audio_, video_, stamp); }

 private:
  static constexpr int64_t kMaxStepBack = 250'000;

  struct Medium {
    uint64_t origin;                // the stamp of time 0
    std::optional<int64_t> latest;  // time; none before the first stamp
  };

  static int64_t Advance(Medium* own, const Medium& other, uint64_t stamp);

  Medium video_;
  Medium audio_;
};

}  // namespace davoravevor
