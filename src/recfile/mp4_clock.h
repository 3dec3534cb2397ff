#pragma once

#include <cstdint>
#include <optional>

namespace davoravevor {

// Turns the recorder's stamps into microseconds from a recording's first picture.
//
// A stamp that lies hours after all that went before, or seconds before it, is no pause in the stream and no picture
// out of order: the recorder's clock was set, or the stamp is damaged. Nor could the file store such a step. The
// recording then goes on from where it is, and the other medium follows when its stamps make the same step.
class Mp4Clock {
 public:
  explicit Mp4Clock(uint64_t first_stamp = 0) : video_{first_stamp, 0}, audio_{first_stamp, std::nullopt} {}

  int64_t VideoTime(uint64_t stamp) { return Advance(&video_, audio_, stamp); }
  int64_t AudioTime(uint64_t stamp) { return Advance(&audio_, video_, stamp); }

 private:
  struct Medium {
    uint64_t origin;                // the stamp of time 0
    std::optional<int64_t> latest;  // time; none before the first stamp
  };

  static int64_t Advance(Medium* own, const Medium& other, uint64_t stamp);

  Medium video_;
  Medium audio_;
};

}  // namespace davoravevor
