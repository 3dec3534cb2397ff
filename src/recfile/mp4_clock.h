#pragma once

#include <cstdint>

namespace davoravevor {

// Turns the recorder's stamps into microseconds from a recording's first picture.
//
// A stamp that lies hours from all that went before is no pause in the stream: the recorder's clock was set, or the
// stamp is damaged. Nor could the file store such a step. The recording then goes on from where it is, and the other
// medium follows when its stamps make the same leap.
class Mp4Clock {
 public:
  explicit Mp4Clock(uint64_t first_stamp = 0) : video_{first_stamp}, audio_{first_stamp} {}

  int64_t VideoTime(uint64_t stamp) { return Advance(&video_, audio_, stamp); }
  int64_t AudioTime(uint64_t stamp) { return Advance(&audio_, video_, stamp); }

 private:
  struct Medium {
    uint64_t origin;     // the stamp of time 0
    int64_t latest = 0;  // time
  };

  static int64_t Advance(Medium* own, const Medium& other, uint64_t stamp);

  Medium video_;
  Medium audio_;
};

}  // namespace davoravevor
