#include "recfile/mp4_clock.h"

#include <algorithm>

namespace davoravevor {
namespace {

// Without overflow, since a stamp may lie anywhere.
uint64_t Distance(int64_t a, int64_t b) {
  const auto difference = static_cast<uint64_t>(a) - static_cast<uint64_t>(b);
  return a > b ? difference : -difference;
}

int64_t Difference(uint64_t a, uint64_t b) {
  return static_cast<int64_t>(a - b);
}

// The same for times, which a wild stamp may put anywhere too.
int64_t Minus(int64_t a, int64_t b) {
  return Difference(static_cast<uint64_t>(a), static_cast<uint64_t>(b));
}

}  // namespace

uint64_t Mp4Clock::SettledOrigin(std::span<const uint64_t> stamps) {
  // The first is damaged when the two after it agree with each other and not with it.
  const auto agree = [&](size_t a, size_t b) { return Distance(Difference(stamps[b], stamps[a]), 0) <= kMaxStepBack; };
  if (stamps.size() < kSettlingFrames) return stamps.empty() ? 0 : stamps[0];
  if (agree(0, 1) || !agree(1, 2)) return stamps[0];
  const auto gap = static_cast<int64_t>(Distance(Difference(stamps[2], stamps[1]), 0));
  return stamps[1] - static_cast<uint64_t>(std::max<int64_t>(gap, 1000));
}

uint64_t Mp4Clock::MendedFirstStamp(std::span<const uint64_t> stamps, std::span<const int64_t> lengths,
                                    std::span<const int64_t> arrivals) {
  // Sound stands a steady time behind its arrival. The first is damaged when the two after it stand alike and it
  // doesn't: a silence after it would leave that time as it is.
  const auto lag_over = [&](size_t a, size_t b) {
    return Minus(Minus(arrivals[a], arrivals[b]), Difference(stamps[a], stamps[b]));
  };
  if (stamps.size() < kSettlingFrames) return stamps.empty() ? 0 : stamps[0];
  if (Distance(lag_over(1, 2), 0) > uint64_t{kMaxStepBack} || Distance(lag_over(0, 1), 0) <= uint64_t{kMaxStepBack}) {
    return stamps[0];
  }
  return stamps[1] - static_cast<uint64_t>(lengths[0]);
}

Mp4Clock::Mp4Clock(uint64_t origin) {
  video_.clock.origin = audio_.clock.origin = origin;
  video_.latest = 0;
  video_.reorders = true;
}

int64_t Mp4Clock::Track::Frame() const {
  const auto known = gaps.begin() + static_cast<ptrdiff_t>(std::min(gap_count, gaps.size()));
  const int64_t gap = known == gaps.begin() ? 0 : *std::min_element(gaps.begin(), known);
  // A packet's stamp may come early by jitter, or by a clock that runs slow.
  if (reorders || length == 0) return gap;
  return gap == 0 ? length : std::min(gap, length);
}

int64_t Mp4Clock::Track::Lowest() const {
  // A sound packet may lie early by its own jitter, after one that lay late by as much.
  return reorders ? latest.value_or(0) - kMaxStepBack : Expected() - kSoundJitter - 2 * Scatter();
}

int64_t Mp4Clock::Track::Scatter() const {
  if (offset_count < kScatterHistory / 2) return kUnknownScatter;
  const auto known = offsets.begin() + static_cast<ptrdiff_t>(std::min(offset_count, offsets.size()));
  std::array<int64_t, kScatterHistory> sorted = offsets;
  const auto middle = sorted.begin() + (known - offsets.begin()) / 2;
  std::nth_element(sorted.begin(), middle, sorted.begin() + (known - offsets.begin()));
  int64_t scatter = 0;
  for (auto offset = offsets.begin(); offset != known; ++offset) {
    scatter = std::max(scatter, static_cast<int64_t>(Distance(*offset, *middle)));
  }
  return std::min(scatter, kMaxScatter);
}

int64_t Mp4Clock::Track::Take(int64_t time, int64_t frame_length, int64_t arrived) {
  if (latest) {
    // Packets with one stamp follow each other, and a longer gap is a pause: neither tells the frame. Pictures that go
    // back in display order are a frame apart too.
    const uint64_t gap = Distance(time, last);
    if ((time > last || (reorders && time < last)) && gap <= uint64_t{kMaxLag}) {
      gaps[gap_count++ % gaps.size()] = static_cast<int64_t>(gap);
    }
    if (time < *latest - Frame()) went_back_at = *latest;
    chain = Minus(chain, -length);
  }
  if (!reorders) {
    // A time further off than jitter puts it, as after a silence, starts the chain again.
    if (!latest || length == 0 || Distance(Minus(time, chain), 0) > uint64_t{2 * kMaxScatter}) offset_count = 0;
    if (offset_count == 0) chain = time;
    offsets[offset_count++ % offsets.size()] = Minus(time, chain);
  }
  last = time;
  latest = std::max(latest.value_or(time), time);
  length = frame_length;
  arrival = arrived;
  lag = Minus(arrived, time);
  others_from.reset();
  return time;
}

void Mp4Clock::Track::StepTo(uint64_t origin, const Track& other) {
  offset_count = 0;  // the offsets stood on the clock that is left
  before_step = clock;
  clock.shift += origin - clock.origin;
  clock.origin = origin;
  clock.steps = std::max(clock.steps, other.clock.steps) + 1;
  stray.reset();
}

void Mp4Clock::Track::GoBack(const Track& other) {
  offset_count = 0;  // the offsets stood on the clock that is left
  const Setting left = clock;
  clock.origin = before_step->origin;
  clock.shift = before_step->shift;
  // A step that this medium took alone is undone; else going back is a step that the other follows.
  const bool alone = other.clock.steps < left.steps && before_step->steps == other.clock.steps;
  clock.steps = alone ? before_step->steps : std::max(left.steps, other.clock.steps) + 1;
  before_step = left;
  stray.reset();
}

void Mp4Clock::Track::Join(const Track& other) {
  offset_count = 0;  // the offsets stood on the clock that is left
  before_step = clock;
  clock = {JoinedOrigin(*this, other), other.clock.shift, other.clock.steps};
  stray.reset();
}

void Mp4Clock::Track::Restart(uint64_t origin, const Track& other) {
  offset_count = 0;  // the offsets stood on the clock that is left
  clock = {origin, other.clock.shift, other.clock.steps};
  before_step.reset();
  stray.reset();
  went_back_at.reset();
  gap_count = 0;
}

bool Mp4Clock::IsBackAfterSilence(const Track& own, const Track& other, int64_t arrival) {
  if (!own.latest) return true;
  if (!own.others_from) return false;
  const int64_t silence = Minus(arrival, *own.others_from);
  return own.reorders ? other.clock.steps > own.clock.steps && silence > kMaxLag : silence > kMaxStepBack;
}

bool Mp4Clock::IsLeap(Mp4Medium medium, uint64_t stamp, int64_t arrival) const {
  const Track& own = Of(medium);
  const Track& other = Of(OtherMedium(medium));
  if (IsBackAfterSilence(own, other, arrival)) return false;
  const int64_t time = own.TimeOn(own.clock.origin, stamp);
  if (time <= own.Expected() + kMaxStepBack || time > *own.latest + kMaxLeap) return false;
  if (other.clock.steps > own.clock.steps && own.Near(own.TimeOn(JoinedOrigin(own, other), stamp))) return false;
  return !own.before_step || !own.Near(own.TimeOn(own.before_step->origin, stamp));
}

bool Mp4Clock::ComesBack(Mp4Medium medium, uint64_t leap, uint64_t next, size_t waiting, int64_t sound_length) const {
  const Track& own = Of(medium);
  if (!own.latest) return false;
  const int64_t held = own.reorders ? static_cast<int64_t>(waiting) * own.Frame() : sound_length;
  const int64_t time = own.TimeOn(own.clock.origin, next);
  return time >= own.Lowest() &&
         time < Minus(own.TimeOn(own.clock.origin, leap + static_cast<uint64_t>(held)), kMaxStepBack);
}

int64_t Mp4Clock::InPlace(Track* own, int64_t length, int64_t arrival) {
  // A sound packet that came early by jitter still holds what it holds.
  const int64_t previous = own->reorders || own->length == 0 ? own->Frame() : own->length;
  return own->Take(own->latest.value_or(0) + previous, length, arrival);
}

int64_t Mp4Clock::Advance(Track* own, const Track& other, uint64_t stamp, int64_t length, int64_t arrival) {
  if (IsBackAfterSilence(*own, other, arrival)) return PlaceByArrival(own, other, stamp, length, arrival);

  const int64_t latest = *own->latest;
  const int64_t expected = own->Expected();
  const int64_t own_time = own->TimeOn(own->clock.origin, stamp);
  const auto fits = [&](int64_t time) { return time >= own->Lowest() && time <= latest + kMaxLeap; };

  if (other.clock.steps > own->clock.steps) {
    // The other medium has followed a step of the recorder's clock that this one hasn't.
    const int64_t time = own->TimeOn(JoinedOrigin(*own, other), stamp);
    const bool went_back = own->went_back_at && latest - *own->went_back_at <= kMaxStepBack;
    if (own->Near(time) && (!fits(own_time) || went_back || Distance(time, expected) < Distance(own_time, expected))) {
      own->Join(other);
      return own->Take(time, length, arrival);
    }
  }
  if (own->Near(own_time)) {
    own->stray.reset();
    return own->Take(own_time, length, arrival);
  }
  if (own->before_step) {
    // Back to the clock that a step left: the step was a run of damaged stamps, or the clock was set back again.
    const int64_t time = own->TimeOn(own->before_step->origin, stamp);
    if (own->Near(time)) {
      own->GoBack(other);
      return own->Take(time, length, arrival);
    }
  }
  if (fits(own_time)) {
    own->stray.reset();
    return own->Take(own_time, length, arrival);
  }
  if (own->stray && own->Near(own->TimeOn(*own->stray, stamp))) {
    // The second stamp of a run on a new setting of the clock.
    const int64_t time = own->TimeOn(*own->stray, stamp);
    own->StepTo(*own->stray, other);
    return own->Take(time, length, arrival);
  }
  const int64_t time = InPlace(own, length, arrival);
  own->stray = stamp - static_cast<uint64_t>(time);
  return time;
}

int64_t Mp4Clock::PlaceByArrival(Track* own, const Track& other, uint64_t stamp, int64_t length, int64_t arrival) {
  // It belongs behind its arrival by as much as it stood before, or by what it holds: it is sent once it is whole. It
  // may stand on its own clock, on the other medium's step that this one hasn't followed, or on the clock that it left.
  // A first stamp may lie anywhere from what it holds before its arrival to a second around that.
  const bool first = !own->latest;
  const int64_t wanted = Minus(arrival, first ? length : own->lag);
  const auto tolerance = static_cast<uint64_t>(first || own->reorders ? kMaxLag : kMaxStepBack);
  const int64_t lowest = first ? INT64_MIN : own->reorders ? *own->latest : own->Lowest();
  const auto off = [&](int64_t time) {
    return std::min(Distance(time, wanted), Distance(time, first ? arrival : wanted));
  };
  std::optional<uint64_t> best;
  const auto consider = [&](uint64_t origin) {
    const int64_t time = own->TimeOn(origin, stamp);
    if (time < lowest || off(time) > tolerance) return;
    if (!best || off(time) < off(own->TimeOn(*best, stamp))) best = origin;
  };
  // Sound whose stamps go on without a gap was only held up on its way, by less than a second, when it arrived no
  // further off than that.
  const int64_t own_time = own->TimeOn(own->clock.origin, stamp);
  if (!first && !own->reorders && own->Near(own_time) && own_time <= own->Expected() + kSoundJitter &&
      off(own_time) <= uint64_t{kMaxLag}) {
    return own->Take(own_time, length, arrival);
  }
  consider(own->clock.origin);
  if (first || other.clock.steps > own->clock.steps) consider(JoinedOrigin(*own, other));
  if (own->before_step) consider(own->before_step->origin);
  const int64_t time = best ? own->TimeOn(*best, stamp) : std::max(wanted, lowest);
  own->Restart(stamp - static_cast<uint64_t>(time), other);
  return own->Take(time, length, arrival);
}

}  // namespace davoravevor
