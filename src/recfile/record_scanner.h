#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "recfile/file_window.h"
#include "recfile/rec_format.h"

namespace davoravevor {

// What the head of a record says.
struct Record {
  uint64_t PayloadPosition() const {
    return position + (IsVideoFrame(type) ? sizeof(VideoFrameHead) : sizeof(StreamFrameHead));
  }
  uint64_t End() const { return PayloadPosition() + length; }
  uint64_t PaddedEnd() const { return End() + PaddingOf(length); }
  bool HasStamp() const { return IsVideoFrame(type) || IsAudioFrame(type); }

  uint64_t position = 0;
  FrameType type = kStoredUnknown;  // one that StoredType gives
  uint32_t length = 0;
  uint64_t stamp = 0;
  uint32_t seconds_of_day = 0;
  bool well_formed = false;  // the bytes that a writer leaves zero are zero
};

// Finds the whole records of a file that may be damaged, cut off or still growing. The readers and the appending
// writer both go by it, so they agree on what a file holds. It trusts nothing that the file says.
//
// A `boundary` is a position that is known not to lie inside a record: begin(), or the position or the end of a record.
class RecordScanner {
 public:
  static constexpr uint64_t kNoLimit = UINT64_MAX;

  // The head's two offsets say where the records are, as far as they are credible. The file must outlive the scanner.
  RecordScanner(const File& file, const RecFileHeader& head);

  uint64_t begin() const { return begin_; }
  uint64_t end() const { return end_; }
  // Whether the records end where the head says that the index table is, and not just with the file.
  bool IsClosed() const { return closed_; }
  // Whether a read has failed, so that records may have been missed.
  bool HasFailed() const { return failed_ || window_.HasFailed(); }

  // Takes in what a writer has added since. False when there is nothing.
  bool Grow();

  // The entries of the index table that have a wanted type, up to the first that is out of order or out of bounds.
  std::vector<RecIndexEntry> ReadIndexEntries(bool (*wanted)(FrameType));

  // The whole record at exactly this position.
  std::optional<Record> RecordAt(uint64_t position);
  bool ReadPayload(const Record& record, MutableBytes payload) {
    return window_.Read(record.PayloadPosition(), payload);
  }

  // The first record from a boundary on that begins before `limit`. Padding and damage are passed over.
  std::optional<Record> Next(uint64_t boundary, uint64_t limit = kNoLimit);

  template <typename Wanted>
  std::optional<Record> FindFirst(uint64_t boundary, Wanted wanted) {
    auto record = Next(boundary);
    while (record && !wanted(*record)) record = Next(record->End());
    return record;
  }

  // The last record of a wanted type that begins before `limit`.
  std::optional<Record> FindLast(uint64_t limit, bool (*wanted)(FrameType));

  // For a search that starts anywhere, perhaps inside a payload: the first video record in [from, limit) that is
  // beyond reasonable doubt. It may pass true records by.
  std::optional<Record> FindAnchor(uint64_t from, uint64_t limit);

 private:
  bool IsEndOfRecords(uint64_t position);
  std::optional<Record> HeadAt(uint64_t position);
  std::optional<Record> FindNextFrameHeader(uint64_t from, uint64_t limit);
  uint64_t SkipPadding(uint64_t position);
  uint32_t WordAt(uint64_t position);
  bool IsWhole(const Record& record) const { return record.End() <= end_; }
  bool IsConfirmed(const Record& record);

  const File& file_;
  FileWindow window_;
  uint64_t begin_ = kRecHeadBytes;
  uint64_t end_ = kRecHeadBytes;
  bool closed_ = false;
  bool failed_ = false;
};

}  // namespace davoravevor
