#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace davoravevor {

// Lays a recording's sound packets back to back, as they were sampled, while their times only scatter around that.
//
// A camera may stamp each packet when its encoder hands it over, some tens of milliseconds early or late, and its
// sound clock may run a little fast or slow against the clock of its stamps. Neither is a gap: a packet that lies
// within the stream's own jitter of where the packets before it end follows them. What the stamps say as a run is
// believed, the median of the newest packets' offsets from that line. When it lies 20 ms or more off, and more than
// jitter scatters such a median (40 ms under jitter of 30 ms), the sound goes back to it: by silence where samples are
// missing, and by leaving samples out where there are too many. Where only whole frames can be added or left out, the
// run must lie more than half a frame off, and a silent frame goes in or the packet is left out; under jitter the run
// is then the median of all the recent offsets, which scatters less, and it must lie further off by that scatter, so
// that the frame that moves it never brings it past half a frame the other way. A packet that lies later than twice
// the stream's jitter, by 20 ms (or half a frame) or more, comes after a loss: a silence of that length goes in at
// once. A time far from the line is no jitter but a pause, a step of the clock or sound laid behind what the track
// holds: the line starts again there, or, for a time that lies before it, goes on.
//
// Times are microseconds; the line counts samples at the track's rate, so that it stays exact over hours.
class Mp4SoundLine {
 public:
  // Of a stream's first packets, their stamps and what they hold, before the first is placed: the line starts where
  // the others put the first, when they scatter by no more than jitter, and knows their jitter from the start.
  void Settle(std::span<const uint64_t> stamps, std::span<const int64_t> lengths);

  // Where a packet goes. `frame` is 0 when any length of silence can be added and any part of a packet left out,
  // and else the samples of a frame, which are added or left out whole. Nothing: the packet is left out.
  std::optional<int64_t> Place(int64_t time, int64_t samples, uint32_t rate, int64_t frame);

 private:
  static constexpr size_t kHistory = 16;         // of recent offsets, whose median is believed
  static constexpr size_t kMinHistory = 8;       // before which the offsets tell neither a run nor the jitter
  static constexpr int64_t kStep = 20'000;       // the least gap that is filled
  static constexpr int64_t kApart = 250'000;     // further off than this a time is no jitter
  static constexpr int64_t kMaxJitter = 70'000;  // assumed while the stream has shown too little of its own
  static constexpr int64_t kMargin = 5'000;      // beyond its jitter, before a late packet is a loss
  static constexpr int64_t kMaxTrend = 45'000;   // between the halves of the first offsets, that jitter makes
  static constexpr int64_t kStepMemory = 512;    // packets over which the greatest step fades to a third

  int64_t Samples(int64_t microseconds) const;
  int64_t Median(size_t newest) const;  // of so many of the newest offsets
  int64_t Jitter() const;               // of the offsets, either way
  void Shift(int64_t samples);
  void Clear() { count_ = 0; }

  uint32_t rate_ = 0;
  std::optional<int64_t> next_;  // where the next packet starts when it follows the last one, in samples
  std::optional<int64_t> last_time_;
  std::array<int64_t, kHistory> offsets_ = {};  // of recent packets from the line, in samples
  size_t count_ = 0;
  int64_t greatest_step_ = 0;            // between neighbouring offsets, in samples
  int64_t start_later_ = 0;              // of the next start of the line, in microseconds
  std::optional<int64_t> first_jitter_;  // of the first packets, in microseconds
};

}  // namespace davoravevor
