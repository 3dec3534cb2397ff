/*
 * Pairs tickets with stamps, handing out the smallest waiting one of a group when stamps rise
 * while pictures are reordered.
 */
#include "platform/stamp_order.h"

#include <utility>

namespace davoravevor {

int64_t CStampOrder::Add(uint64_t stamp, bool key) {
  group_ += key;
  rising_ = key || (rising_ && stamp >= last_stamp_);
  last_stamp_ = stamp;
  At(next_ticket_) = {stamp, group_, true};
  return next_ticket_++;
}

uint64_t CStampOrder::Take(int64_t ticket, bool reordered) {
  Entry& own = At(ticket);
  own.waiting = false;
  if (reordered && rising_) {
    for (Entry& other : entries_) {
      // With 10, 20 and 30 waiting, the ticket of 30 takes 10 and leaves 30 behind.
      if (other.waiting && other.group == own.group && other.stamp < own.stamp) std::swap(other.stamp, own.stamp);
    }
  }
  return own.stamp;
}

}  // namespace davoravevor
