/*
 * Keeps the current picture and the waiting ones in a ring of shared holders, counted by offset
 * from current_. Push fills the slot after the last waiting one, and Pop moves current_ on by one.
 * Both respect outside references: a held slot is neither emptied nor refilled.
 */
#include "video/video_decode_queue.h"

namespace davoravevor {
namespace {

constexpr uint32_t kSpareSlots = 4;

// Reading the count orders nothing. Dropping the copy does: it puts what the caller goes on to change after all that
// earlier holders have read.
bool IsHeldOutside(const std::shared_ptr<CVideoDecodeData>& slot) {
  // The slot and this copy make two owners, so a third must be outside the queue.
  const auto copy = slot;
  return copy.use_count() > 2;
}

}  // namespace

CVideoDecodeQueue::CVideoDecodeQueue(uint32_t capacity)
    : capacity_(static_cast<int>(capacity)), slots_(capacity + kSpareSlots) {
  for (Slot& slot : slots_) slot = std::make_shared<CVideoDecodeData>();
}

size_t CVideoDecodeQueue::IndexAt(int offset) const {
  // Adding the size keeps the sum from going negative: with 8 slots, current_ 0 and offset -1 give
  // 7, and current_ -1 with offset 1 gives 0.
  return (current_ + offset + std::ssize(slots_)) % slots_.size();
}

void CVideoDecodeQueue::ReleaseIdleSlots() {
  for (int offset = count_ + 1; offset < std::ssize(slots_); ++offset) {
    if (const Slot& slot = slots_[IndexAt(offset)]; !IsHeldOutside(slot)) slot->Release();
  }
}

bool CVideoDecodeQueue::Push(CVideoDecodeData* picture, uint64_t stamp) {
  CAutoLock guard(&lock_);
  // IsFull takes lock_ again through GetCount, so the lock has to be re-entrant.
  if (!picture || IsFull()) return false;
  Slot& slot = slots_[IndexAt(count_ + 1)];
  // A new holder takes the place of a held one, whose picture stays with its readers.
  if (IsHeldOutside(slot)) slot = std::make_shared<CVideoDecodeData>();
  slot->Release();
  slot->Swap(picture);
  slot->SetStamp(stamp);
  ++count_;
  return true;
}

bool CVideoDecodeQueue::Pop() {
  CAutoLock guard(&lock_);
  if (count_ == 0) return false;
  --count_;
  current_ = static_cast<int>(IndexAt(1));
  // Needs the new count_ and current_, as it empties what lies beyond the waiting slots, the
  // picture just left included.
  ReleaseIdleSlots();
  return true;
}

void CVideoDecodeQueue::Clear() {
  CAutoLock guard(&lock_);
  count_ = 0;
  ReleaseIdleSlots();
}

PictureRef CVideoDecodeQueue::Front() const {
  CAutoLock guard(&lock_);
  return current_ < 0 ? nullptr : slots_[IndexAt(0)];
}

PictureRef CVideoDecodeQueue::GetNext() const {
  CAutoLock guard(&lock_);
  return slots_[IndexAt(1)];
}

PictureRef CVideoDecodeQueue::GetPrevious() const {
  CAutoLock guard(&lock_);
  return current_ < 0 ? nullptr : slots_[IndexAt(-1)];
}

std::optional<uint64_t> CVideoDecodeQueue::PeekNextStamp() const {
  CAutoLock guard(&lock_);
  return count_ ? std::optional(slots_[IndexAt(1)]->stamp()) : std::nullopt;
}

int CVideoDecodeQueue::GetCount() const {
  CAutoLock guard(&lock_);
  return count_;
}

}  // namespace davoravevor
