#pragma once

#include <array>
#include <cstdint>

namespace davoravevor {

// Carries stamps past a decoder that reorders pictures. Some recorders stamp a frame with the time at which it is to
// be shown, and then its picture keeps that stamp. Others stamp frames as they send them, and then the stamps have to
// stay in their order while the pictures change places.
class CStampOrder {
 public:
  // Gives the ticket that travels with the frame.
  int64_t Add(uint64_t stamp, bool key);
  // The stamp for the picture that came out with this ticket.
  uint64_t Take(int64_t ticket, bool reordered);
  // The frame will give no picture.
  void Drop(int64_t ticket) { At(ticket).waiting = false; }

 private:
  struct Entry {
    uint64_t stamp = 0;
    uint64_t group = 0;  // counts key frames, so that a lost picture or a clock set back upsets one group at most
    bool waiting = false;
  };

  Entry& At(int64_t ticket) { return entries_[static_cast<uint64_t>(ticket) % entries_.size()]; }

  std::array<Entry, 64> entries_;  // a decoder holds 16 pictures at most, of two fields each
  int64_t next_ticket_ = 0;
  uint64_t group_ = 0;
  uint64_t last_stamp_ = 0;
  bool rising_ = true;  // since the last key frame
};

}  // namespace davoravevor
