#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/frame_type.h"
#include "platform/file.h"
#include "platform/mutex_lock.h"

namespace davoravevor {

struct StreamIndexEntry {
  uint64_t stamp;
  uint64_t position;  // of the payload in the file
  FrameType type;
  uint32_t length;
};

// Every frame that a stream has delivered, in a temporary file, with an index and a cursor at the next entry to read.
// The file has no name, so nobody else can open it and it never outlives the process. Any thread may call.
class TempFrameStore {
 public:
  // Starts with a new, empty file. False when none can be made.
  bool Open();
  void Close();
  bool IsOpen() const;
  void Clear();

  // A frame that can't be written whole leaves no entry.
  bool WriteTempFrame(FrameType type, uint64_t stamp, Bytes payload);

  struct Frame {
    size_t number;  // of its entry
    FrameType type;
    uint64_t stamp;
    Bytes payload;
  };
  // The frame at the cursor, which moves on. Its payload is in `buffer`. Entries that can't be read are passed over.
  std::optional<Frame> ReadIndexedFrame(std::vector<uint8_t>* buffer);

  size_t GetCursor() const;
  void SetCursor(size_t number);
  std::optional<StreamIndexEntry> PeekEntry() const;
  // The entries from the cursor on.
  size_t GetRemaining() const;
  // Whole seconds between the entry at the cursor and the last one.
  uint32_t GetRemainingSeconds() const;
  std::optional<uint64_t> GetFirstStamp() const;
  // Nearest seconds from the first entry to the one at the cursor or, at the end, to the last one.
  std::optional<uint32_t> GetCursorSeconds() const;

  // These give an entry's number.
  std::optional<size_t> FindStamp(uint64_t at_least, bool i_frame) const;
  std::optional<size_t> FindIFrameFrom(size_t number) const;
  std::optional<size_t> FindIFrameBefore(size_t number) const;

 private:
  template <typename Predicate>
  std::optional<size_t> Find(size_t from, Predicate matches) const;

  mutable CMutexLock index_lock_;  // taken after the play lock
  File file_ GUARDED_BY(index_lock_);
  std::vector<StreamIndexEntry> index_ GUARDED_BY(index_lock_);
  size_t cursor_ GUARDED_BY(index_lock_) = 0;
};

}  // namespace davoravevor
