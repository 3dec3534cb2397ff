#include "recfile/record_scanner.h"

#include <algorithm>
#include <array>

namespace davoravevor {
namespace {

constexpr size_t kHeadReadBytes = 1 << 10;  // when going from head to head; takes in the sound between two pictures
constexpr size_t kSearchReadBytes = 32 << 10;
constexpr uint64_t kMaxBackwardStep = 1 << 20;

constexpr bool IsIndexMagic(uint32_t word) {
  return word == kRecIndexMagic || word == kVarnokIndexMagic;
}

// Records of these kinds are never searched for or handed out, but one that stands at a boundary is stepped over.
constexpr bool IsUnknownCode(uint32_t word) {
  return word == kStoredUnknown || (IsStreamCode(word) && FrameClass(word) == kClassOtherData);
}

}  // namespace

RecordScanner::RecordScanner(const File& file, const RecFileHeader& head) : file_(file), window_(file) {
  Grow();
  if (begin_ + head.data_offset <= end_) begin_ += head.data_offset;
  if (head.index_offset >= begin_ && head.index_offset <= end_ && IsEndOfRecords(head.index_offset)) {
    end_ = head.index_offset;
    closed_ = true;
  }
}

// A damaged offset must not hide the records behind it, and a damaged table must not be searched for records.
bool RecordScanner::IsEndOfRecords(uint64_t position) {
  if (WordAt(position) == kRecIndexMagic) return true;
  if (position == end_ || HeadAt(position)) return false;
  const auto last = FindLast(position, [](FrameType) { return true; });
  return last && last->PaddedEnd() == position;
}

bool RecordScanner::Grow() {
  if (closed_) return false;
  const auto size = file_.Size();
  failed_ |= !size;
  if (size <= end_) return false;
  end_ = *size;
  window_.Clear();
  return true;
}

std::vector<RecIndexEntry> RecordScanner::ReadIndexEntries(bool (*wanted)(FrameType)) {
  std::vector<RecIndexEntry> entries;
  if (!closed_ || WordAt(end_) != kRecIndexMagic) return entries;

  // Each entry has a record of its own, which bounds the work and the memory however long the file is.
  const uint64_t most = (end_ - begin_) / sizeof(StreamFrameHead);
  uint64_t lowest = begin_;
  for (uint64_t i = 0; i < most; ++i) {
    const Bytes bytes = window_.FillBuffer(end_ + sizeof(RecIndexHead) + i * sizeof(RecIndexEntry),
                                           sizeof(RecIndexEntry), kSearchReadBytes);
    if (bytes.size() < sizeof(RecIndexEntry)) break;
    const auto entry = Load<RecIndexEntry>(bytes);
    if (!wanted(entry.type)) continue;
    if (entry.position < lowest || entry.position >= end_) break;
    entries.push_back(entry);
    lowest = entry.position + sizeof(StreamFrameHead);
  }
  return entries;
}

std::optional<Record> RecordScanner::RecordAt(uint64_t position) {
  if (position < begin_ || position >= end_) return std::nullopt;
  window_.FillBuffer(position, sizeof(VideoFrameHead), kHeadReadBytes);
  const auto record = HeadAt(position);
  return record && IsWhole(*record) ? record : std::nullopt;
}

std::optional<Record> RecordScanner::Next(uint64_t boundary, uint64_t limit) {
  limit = std::min(limit, end_);
  if (boundary >= limit) return std::nullopt;
  window_.FillBuffer(boundary, kRecAlignment + sizeof(VideoFrameHead), kHeadReadBytes);

  // A table that the head doesn't lead to still ends the records. Its entries would pass for heads.
  const uint64_t expected = SkipPadding(boundary);
  if (expected >= limit || IsIndexMagic(WordAt(expected))) return std::nullopt;

  // A record that reaches past the end was torn off, or its length is damaged. In the first case what follows is its
  // payload, so from there on it takes more than the look of a head to be a record.
  bool doubtful = false;
  if (const auto record = HeadAt(expected)) {
    if (!IsWhole(*record)) {
      doubtful = true;
    } else if (record->type != kStoredUnknown || IsConfirmed(*record) || WordAt(record->PaddedEnd()) == 0 ||
               record->PaddedEnd() + sizeof(StreamFrameHead) > end_) {
      return record;
    }
  }
  auto record = FindNextFrameHeader(boundary, limit);
  for (; record; record = FindNextFrameHeader(record->position + 1, limit)) {
    doubtful |= !IsWhole(*record);
    if (!doubtful || IsConfirmed(*record)) break;
  }
  return record;
}

// Records can only be followed forwards. So this finds an anchor some way back, follows the records from there, and
// goes further back when none of them is wanted. It thereby sees the records that reading from the begin would see.
std::optional<Record> RecordScanner::FindLast(uint64_t limit, bool (*wanted)(FrameType)) {
  uint64_t from = std::min(limit, end_);
  for (uint64_t step = kSearchReadBytes; from > begin_; step = std::min(2 * step, kMaxBackwardStep)) {
    const uint64_t searched = from;
    from -= std::min(step, from - begin_);

    uint64_t boundary = begin_;
    if (from > begin_) {
      const auto anchor = FindAnchor(from, searched);
      if (!anchor) continue;
      boundary = anchor->position;
    }
    std::optional<Record> last;
    for (auto record = Next(boundary, limit); record; record = Next(record->End(), limit)) {
      if (wanted(record->type)) last = record;
    }
    if (last) return last;
    limit = boundary;
  }
  return std::nullopt;
}

std::optional<Record> RecordScanner::FindAnchor(uint64_t from, uint64_t limit) {
  auto record = FindNextFrameHeader(from, limit);
  while (record && !(IsVideoFrame(record->type) && IsConfirmed(*record))) {
    record = FindNextFrameHeader(record->position + 1, limit);
  }
  return record;
}

// The payload may reach past the end of the records.
std::optional<Record> RecordScanner::HeadAt(uint64_t position) {
  std::array<uint8_t, sizeof(VideoFrameHead)> bytes;
  window_.Peek(position, bytes);
  const auto head = Load<StreamFrameHead>(bytes);
  if (head.length > kMaxFrameBytes) return std::nullopt;
  if (!IsRecordCode(head.type)) {
    // An empty record of type 0 can't be told from the zeros that a power failure leaves.
    if (!IsUnknownCode(head.type) || head.length == 0 || head.stamp != 0) return std::nullopt;
  }

  Record record{position, StoredType(head.type), head.length, GetHeaderStamp(bytes)};
  if (IsVideoFrame(head.type)) {
    const auto video = Load<VideoFrameHead>(bytes);
    record.seconds_of_day = SecondsOfDay(video);
    record.well_formed = video.reserved2 == 0;
  } else {
    record.well_formed = head.stamp == record.stamp;
  }
  return record;
}

std::optional<Record> RecordScanner::FindNextFrameHeader(uint64_t from, uint64_t limit) {
  limit = std::min(limit, end_);
  while (from < limit) {
    Bytes bytes = window_.FillBuffer(from, kSyncBytes, kSearchReadBytes);
    if (bytes.size() < kSyncBytes) break;
    bytes = bytes.first(std::min<uint64_t>(bytes.size(), limit - from + kSyncBytes - 1));

    if (const auto offset = FindCode(bytes, 0, IsRecordCode)) {
      if (const auto record = HeadAt(from + *offset)) return record;
      from += *offset + 1;
    } else {
      from += bytes.size() - (kSyncBytes - 1);
    }
  }
  return std::nullopt;
}

// Where the record behind a payload is to be expected. Not every recorder pads, and most heads begin with a zero too.
uint64_t RecordScanner::SkipPadding(uint64_t position) {
  std::array<uint8_t, kRecAlignment + sizeof(uint32_t)> bytes;
  window_.Peek(position, bytes);
  for (size_t skipped = 0; skipped < kRecAlignment; ++skipped) {
    const auto word = Load<uint32_t>(bytes, skipped);
    if (IsStreamCode(word) || IsIndexMagic(word)) return position + skipped;
    if (bytes[skipped] != 0) break;
  }
  return position + PaddingOf(position - begin_);
}

uint32_t RecordScanner::WordAt(uint64_t position) {
  uint32_t word;
  window_.Peek(position, MutableBytesOf(word));
  return word;
}

// Whether another head or the index table stands just where this record says that it ends.
bool RecordScanner::IsConfirmed(const Record& record) {
  if (!record.well_formed || !IsWhole(record)) return false;
  const uint64_t next = SkipPadding(record.End());
  return HeadAt(next) || IsIndexMagic(WordAt(next));
}

}  // namespace davoravevor
