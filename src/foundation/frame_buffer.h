#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/bytes.h"
#include "platform/mutex_lock.h"

namespace davoravevor {

struct FrameHeader {
  uint32_t type = 0;
  uint32_t length = 0;  // of the payload
  uint64_t stamp = 0;   // microseconds
};
static_assert(sizeof(FrameHeader) == 16);

// A thread-safe queue of frames, bounded in frames and in bytes. Payloads lie back to back in one ring and headers in
// another, so writing and reading allocate nothing. No call waits: a full queue refuses and an empty one has nothing.
class CFrameBuffer {
 public:
  // What GetFrameSpan gives when the newest frame is older than the oldest.
  static constexpr uint32_t kBackwardSpan = 0xFFFFFFFF;

  // Replaces the storage. After a failure there is none, and every write is refused.
  bool Create(uint32_t max_frames, int32_t bytes);
  // Replaces the storage and keeps the frames. After a failure nothing has changed.
  bool ReAllocFrame(uint32_t max_frames, int32_t bytes);
  void Free();
  void Reset();

  // The pieces must add up to the header's length.
  bool WriteFrameParts(const FrameHeader& header, Bytes first, Bytes second);
  bool WriteFrame(const FrameHeader& header, Bytes payload) { return WriteFrameParts(header, payload, {}); }
  bool WriteFrame(uint32_t type, uint64_t stamp, Bytes payload) {
    return WriteFrame({type, static_cast<uint32_t>(payload.size()), stamp}, payload);
  }

  // Takes the oldest frame. Its payload goes to the front of `destination`, which is grown as needed and never
  // shrunk, or is dropped when that is null.
  std::optional<FrameHeader> ReadFrame(std::vector<uint8_t>* destination = nullptr);
  // The same into fixed room. A frame longer than `*capacity` stays, and `*capacity` becomes its length; on an empty
  // queue it becomes 0.
  bool ReadFrameEx(FrameHeader* header, uint8_t* destination, uint32_t* capacity);

  std::optional<FrameHeader> PeekHead() const;
  std::optional<uint32_t> PeekHeadType() const;
  std::optional<uint64_t> PeekHeadStamp() const;
  // Milliseconds from the oldest frame to the one after it.
  std::optional<int32_t> GetHeadInterval() const;
  // The stamp of the oldest frame that has one of these types.
  std::optional<uint64_t> FindStampOfTypes(std::span<const uint32_t> types) const;
  // Gives `visit` the frames from the newest to the oldest, each with the number of frames before it, for as long as
  // it returns true. It runs under the queue's lock, and must not call the queue.
  template <typename Visit>
  void VisitNewestFirst(Visit visit) const {
    CAutoLock guard(&lock_);
    for (size_t place = count_; place-- > 0;) {
      if (!visit(place, HeaderAt(place))) return;
    }
  }
  // Milliseconds from the oldest frame to the newest.
  std::optional<uint32_t> GetFrameSpan() const;
  uint64_t GetSpanMs() const;

  int GetFrameNum() const;
  // One more than the frames that fit, or 0 without storage.
  int GetNodeCount() const;
  bool IsFull() const;
  int GetFreeBytes() const;
  int GetUsedBytes() const;
  int GetSize() const;

  // Drops the oldest frames until at most `count` remain.
  void ReserveFrameEx(int count);
  // Drops the frames up to `stamp`, and the first one after it too.
  void ClearFrame(uint64_t stamp);
  // Keeps only the newest `count` frames of one type.
  void KeepFrameType(uint32_t type, int count);

 private:
  const FrameHeader& HeaderAt(size_t index) const REQUIRES(lock_) {
    return headers_[(head_ + index) % headers_.size()];
  }
  FrameHeader Take(uint8_t* destination) REQUIRES(lock_);
  void Append(Bytes bytes) REQUIRES(lock_);

  mutable CMutexLock lock_;
  std::unique_ptr<uint8_t[]> ring_ GUARDED_BY(lock_);
  size_t size_ GUARDED_BY(lock_) = 0;
  size_t read_position_ GUARDED_BY(lock_) = 0;
  size_t used_ GUARDED_BY(lock_) = 0;
  std::vector<FrameHeader> headers_ GUARDED_BY(lock_);
  size_t head_ GUARDED_BY(lock_) = 0;
  size_t count_ GUARDED_BY(lock_) = 0;
  std::vector<uint8_t> scratch_ GUARDED_BY(lock_);  // for KeepFrameType
};

}  // namespace davoravevor
