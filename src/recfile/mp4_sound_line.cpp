#include "recfile/mp4_sound_line.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace davoravevor {
namespace {

constexpr int64_t kSecond = 1'000'000;

int64_t FloorDivide(int64_t a, int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// The first microsecond at which a sample starts, so that it gives that sample back.
int64_t MicrosecondOf(int64_t sample, uint32_t rate) {
  return -FloorDivide(-sample * kSecond, rate);
}

}  // namespace

void Mp4SoundLine::Settle(std::span<const uint64_t> stamps, std::span<const int64_t> lengths) {
  std::vector<int64_t> offsets, steps;
  uint64_t held = 0;
  for (size_t i = 0; i < stamps.size() && i < lengths.size(); ++i) {
    // Without overflow, since a damaged stamp may lie anywhere; so far off, they are no jitter.
    const auto offset = static_cast<int64_t>(stamps[i] - stamps[0] - held);
    if (offset < -4 * kApart || offset > 4 * kApart) return;
    offsets.push_back(offset);
    held += static_cast<uint64_t>(lengths[i]);
    if (i > 0) steps.push_back(std::abs(offsets[i] - offsets[i - 1]));
  }
  if (offsets.size() < 3) return;
  const auto median = [](std::span<const int64_t> values) {
    std::vector<int64_t> sorted(values.begin(), values.end());
    const auto middle = sorted.begin() + static_cast<ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    return *middle;
  };
  const int64_t middle = median(offsets);
  const bool scatter =
      std::ranges::all_of(offsets, [&](int64_t offset) { return std::abs(offset - middle) <= kApart / 2; });
  // Lengths that are only guessed, and are too long or short, make the offsets run away from the first.
  const size_t half = offsets.size() / 2;
  const bool even = offsets.size() < 6 || std::abs(median(std::span(offsets).first(half)) -
                                                   median(std::span(offsets).subspan(half))) <= kMaxTrend;
  if (scatter && even) start_later_ = middle;
  // A loss among them makes one great step, and jitter several: the second greatest tells the jitter.
  if (steps.size() >= kMinHistory / 2) {
    std::ranges::sort(steps, std::greater());
    first_jitter_ = steps[1] * 2 / 3;
  }
}

int64_t Mp4SoundLine::Samples(int64_t microseconds) const {
  return FloorDivide(microseconds * rate_, kSecond);
}

int64_t Mp4SoundLine::Median(size_t newest) const {
  std::array<int64_t, kHistory> sorted = {};
  const size_t count = std::min({newest, count_, kHistory});
  for (size_t i = 0; i < count; ++i) sorted[i] = offsets_[(count_ - 1 - i) % kHistory];
  const auto middle = sorted.begin() + static_cast<ptrdiff_t>(count / 2);
  std::nth_element(sorted.begin(), middle, sorted.begin() + static_cast<ptrdiff_t>(count));
  return *middle;
}

int64_t Mp4SoundLine::Jitter() const {
  // Of offsets that scatter evenly by J either way, a few steps between 16 neighbours come near 2 J, and the greatest
  // is about 1.5 J.
  return greatest_step_ * 2 / 3;
}

void Mp4SoundLine::Shift(int64_t samples) {
  for (int64_t& offset : offsets_) offset -= samples;
}

std::optional<int64_t> Mp4SoundLine::Place(int64_t time, int64_t samples, uint32_t rate, int64_t frame) {
  // Beyond some weeks the track takes nothing anyway, and the arithmetic would overflow.
  constexpr int64_t kLimit = INT64_MAX / kSecond / 2;
  if (rate == 0 || rate > kSecond || time < -kLimit || time > kLimit) return time;
  if (rate != rate_) {
    rate_ = rate;
    next_.reset();
  }
  const int64_t stamped = Samples(time);
  // Packets stamped alike follow each other, and tell nothing of the stamps.
  const bool alike = time == last_time_;
  last_time_ = time;
  if (!next_ || (!alike && std::abs(stamped - *next_) > Samples(kApart))) {
    const bool before = next_ && stamped < *next_;
    Clear();
    if (!before) next_ = stamped + Samples(start_later_);
    start_later_ = 0;
    const int64_t start = *next_;
    *next_ += samples;
    return MicrosecondOf(start, rate_);
  }
  if (alike) {
    const int64_t start = *next_;
    *next_ += samples;
    return MicrosecondOf(start, rate_);
  }

  // The run is the median of the newest offsets, which follows a clock that runs fast or slow closely enough.
  const int64_t offset = stamped - *next_;
  const bool known = count_ >= kMinHistory;
  const int64_t level = known ? Median(kMinHistory) : 0;
  const int64_t jitter = known ? Jitter() : Samples(first_jitter_.value_or(kMaxJitter));
  const bool follows = count_ > 0;
  const int64_t previous = follows ? offsets_[(count_ - 1) % kHistory] : 0;
  const size_t newest = count_++ % kHistory;
  offsets_[newest] = offset;

  // A loss shows beyond twice the jitter that the stream has shown. A run must lie further off than the scatter of
  // its median under that jitter, so that jitter alone never moves the sound. Whole frames move it by more than the
  // run, to half a frame the other way, and that is no run back: under jitter the run there is the median of all the
  // offsets, which scatters less, beyond half a frame by more than its scatter.
  const int64_t least = frame > 0 ? frame / 2 : Samples(kStep);
  const int64_t run_off = frame > 0 ? least + std::min(jitter * 2 / 5, least) : least + std::min(jitter * 2 / 3, least);
  int64_t shift = 0;
  const bool loss = offset - level >= least && offset - level > 2 * jitter + Samples(kMargin);
  if (loss) {
    shift = offset - level;
  } else if (count_ >= kMinHistory) {
    const bool scatters = frame > 0 && jitter > Samples(kMargin);
    if (const int64_t run = Median(scatters ? kHistory : kMinHistory); std::abs(run) > run_off) shift = run;
  }
  if (frame > 0) {
    // Whole frames: a silence of as many as are missing, or this packet left out.
    shift = (shift + (shift < 0 ? -frame / 2 : frame / 2)) / frame * frame;
    if (shift < 0) {
      Shift(-samples);
      return std::nullopt;
    }
  }
  shift = std::max(shift, -samples);
  // After a loss the packets before it keep their offsets, which the stream goes on with.
  if (loss) {
    offsets_[newest] -= shift;
  } else {
    Shift(shift);
  }
  // The greatest step between neighbours, which a clock that runs fast or slow hardly makes, is held for a while.
  if (follows) {
    const int64_t step = std::abs(offsets_[newest] - (loss ? previous : previous - shift));
    greatest_step_ = std::max(step, greatest_step_ - greatest_step_ / kStepMemory);
  }
  const int64_t start = *next_ + shift;
  next_ = start + samples;
  return MicrosecondOf(start, rate_);
}

}  // namespace davoravevor
