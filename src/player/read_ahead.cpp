/*
 * Pairs the stamps of queued frames with their source positions, so that a shown picture's stamp
 * leads back to its position.
 */
#include "player/read_ahead.h"

#include <algorithm>
#include <utility>

namespace davoravevor {

ReadAhead& ReadAhead::operator=(ReadAhead&& other) noexcept {
  frames_ = std::move(other.frames_);
  shown_ = other.shown_;
  // An atomic can't be moved, which is why this operator is written by hand.
  has_gaps_ = other.has_gaps_.load();
  return *this;
}

void ReadAhead::OnQueued(uint64_t stamp, uint64_t position) {
  constexpr size_t kLimit = 4096;  // reached only by a long run of frames that give no picture
  if (frames_.size() == kLimit) frames_.erase(frames_.begin(), frames_.begin() + kLimit / 2);
  frames_.push_back({stamp, position});
}

void ReadAhead::OnShown(uint64_t stamp) {
  const auto frame = std::ranges::find(frames_, stamp, &Frame::stamp);
  if (frame == frames_.end()) return;
  shown_ = frame->position;
  // Earlier entries go too: with 1, 2, 3 queued, showing 2 leaves 3.
  frames_.erase(frames_.begin(), frame + 1);
}

void ReadAhead::OnDropped() {
  frames_.clear();
  has_gaps_ = false;
}

}  // namespace davoravevor
