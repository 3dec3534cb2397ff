#include "recfile/mp4_clock.h"

#include <algorithm>

namespace davoravevor {
namespace {

// Without overflow, since a stamp may lie anywhere.
uint64_t Distance(int64_t a, int64_t b) {
  const auto difference = static_cast<uint64_t>(a) - static_cast<uint64_t>(b);
  return a > b ? difference : -difference;
}

}  // namespace

Mp4Clock::Mp4Clock(uint64_t first_stamp) {
  video_.origin = audio_.origin = first_stamp;
  video_.latest = 0;
  video_.reorders = true;
}

int64_t Mp4Clock::Medium::Frame() const {
  const auto known = gaps.begin() + static_cast<ptrdiff_t>(std::min(gap_count, gaps.size()));
  return known == gaps.begin() ? 0 : *std::min_element(gaps.begin(), known);
}

int64_t Mp4Clock::Medium::Take(int64_t time) {
  if (latest) {
    // Packets with one stamp follow each other, and a longer gap is a pause: neither tells the frame. Pictures that go
    // back in display order are a frame apart too.
    const uint64_t gap = Distance(time, last);
    if ((time > last || (reorders && time < last)) && gap <= uint64_t{kMaxLag}) {
      gaps[gap_count++ % gaps.size()] = static_cast<int64_t>(gap);
    }
    if (time < *latest - Frame()) went_back_at = *latest;
  }
  last = time;
  latest = std::max(latest.value_or(time), time);
  return time;
}

void Mp4Clock::Medium::Follow(const Medium& other) {
  steps = other.steps;
  epoch = other.epoch;
}

void Mp4Clock::Medium::MoveOrigin(uint64_t to) {
  steps += to - origin;
  origin = to;
  stray.reset();
}

bool Mp4Clock::IsLeap(const Medium& own, const Medium& other, uint64_t stamp) {
  if (!own.latest || (other.epoch > own.epoch && *own.latest < other.latest.value_or(0) - kMaxLag)) return false;
  const auto time = static_cast<int64_t>(stamp - own.origin);
  return time > *own.latest + own.Frame() + kMaxStepBack && time <= *own.latest + kMaxLeap;
}

bool Mp4Clock::ComesBack(bool video, uint64_t leap, uint64_t next) const {
  const Medium& own = video ? video_ : audio_;
  if (!own.latest) return false;
  const auto time = static_cast<int64_t>(next - own.origin);
  const int64_t lowest = own.reorders ? *own.latest - kMaxStepBack : *own.latest + own.Frame() - kSoundJitter;
  return time >= lowest && time < static_cast<int64_t>(leap - own.origin) - kMaxStepBack;
}

int64_t Mp4Clock::InPlace(Medium* own) {
  return own->Take(own->latest.value_or(0) + own->Frame());
}

int64_t Mp4Clock::Advance(Medium* own, const Medium& other, uint64_t stamp) {
  if (!own->latest || (other.epoch > own->epoch && *own->latest < other.latest.value_or(0) - kMaxLag)) {
    return Return(own, other, stamp);
  }

  const int64_t latest = *own->latest;
  const int64_t expected = latest + own->Frame();
  const int64_t lowest = own->reorders ? latest - kMaxStepBack : expected - kSoundJitter;
  const auto time_on = [&](uint64_t origin) { return static_cast<int64_t>(stamp - origin); };
  const auto fits = [&](int64_t time) { return time >= lowest && time <= latest + kMaxLeap; };
  const auto near = [&](int64_t time) { return time >= lowest && time <= latest + kMaxStepBack; };

  const int64_t own_time = time_on(own->origin);
  if (other.epoch > own->epoch) {
    // The other medium has followed a step of the recorder's clock that this one hasn't.
    const uint64_t joined = own->origin + (other.steps - own->steps);
    const int64_t time = time_on(joined);
    const bool went_back = own->went_back_at && latest - *own->went_back_at <= kMaxStepBack;
    if (near(time) && (!fits(own_time) || went_back || Distance(time, expected) < Distance(own_time, expected))) {
      own->MoveOrigin(joined);
      own->Follow(other);
      return own->Take(time);
    }
  }
  if (fits(own_time)) {
    own->stray.reset();
    return own->Take(own_time);
  }
  if (own->stray && near(time_on(*own->stray))) {
    // The second stamp of a run on a new setting of the clock.
    const int64_t time = time_on(*own->stray);
    own->MoveOrigin(*own->stray);
    own->epoch = std::max(own->epoch, other.epoch) + 1;
    return own->Take(time);
  }
  own->stray = stamp - static_cast<uint64_t>(expected);
  return own->Take(expected);
}

int64_t Mp4Clock::Return(Medium* own, const Medium& other, uint64_t stamp) {
  // By arrival, the stamp belongs near the other medium's latest time: on this medium's clock, or on the other's step
  // that this one hasn't followed yet.
  const int64_t arrival = other.latest.value_or(0);
  const uint64_t joined = own->origin + (other.steps - own->steps);
  std::optional<uint64_t> best;
  for (const uint64_t origin : {own->origin, joined}) {
    if (origin == joined && other.epoch <= own->epoch && own->latest) continue;
    const auto time = static_cast<int64_t>(stamp - origin);
    if (Distance(time, arrival) > uint64_t{kMaxLag} || (own->latest && time < *own->latest)) continue;
    if (!best || Distance(time, arrival) < Distance(static_cast<int64_t>(stamp - *best), arrival)) best = origin;
  }
  own->origin = best.value_or(stamp - static_cast<uint64_t>(arrival));
  own->Follow(other);
  own->stray.reset();
  own->went_back_at.reset();
  own->gap_count = 0;
  own->latest.reset();
  return own->Take(static_cast<int64_t>(stamp - own->origin));
}

}  // namespace davoravevor
