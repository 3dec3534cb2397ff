#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/mutex_lock.h"
#include "video/video_decode_data.h"

namespace davoravevor {

// The picture stays whole for as long as this is held, however far playback moves.
using PictureRef = std::shared_ptr<const CVideoDecodeData>;

// The picture on screen and those that wait to be shown, in a thread-safe ring. Pictures enter by exchange, never by
// copy, and those that have been shown give their planes back as soon as nobody holds them.
class CVideoDecodeQueue {
 public:
  explicit CVideoDecodeQueue(uint32_t capacity);

  // Takes the picture out of `picture`; an empty holder queues only the stamp. Changes nothing when the queue is full.
  bool Push(CVideoDecodeData* picture, uint64_t stamp);
  // Makes the next waiting picture the current one.
  bool Pop();
  // Forgets the waiting pictures. The current one stays.
  void Clear();

  // The current picture; null before the first Pop.
  PictureRef Front() const;
  // The slot after the current one, also when nothing waits.
  PictureRef GetNext() const;
  // The slot before the current one, which may have only its stamp left; null before the first Pop.
  PictureRef GetPrevious() const;
  std::optional<uint64_t> PeekNextStamp() const;

  bool IsFull() const { return GetCount() >= capacity_; }
  bool IsEmpty() const { return GetCount() == 0; }
  int GetCount() const;

 private:
  using Slot = std::shared_ptr<CVideoDecodeData>;

  // The slot that lies `offset` places after the current one.
  size_t IndexAt(int offset) const REQUIRES(lock_);
  void ReleaseIdleSlots() REQUIRES(lock_);

  const int capacity_;

  mutable CMutexLock lock_;
  std::vector<Slot> slots_ GUARDED_BY(lock_);
  int count_ GUARDED_BY(lock_) = 0;  // of waiting pictures
  int current_ GUARDED_BY(lock_) = -1;
};

}  // namespace davoravevor
