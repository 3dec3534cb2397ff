/*
 * Appends each payload to a temporary file and keeps its stamp, type, position and length in an
 * index in memory. Writing extends the end while reading follows a cursor, so a reader can lag
 * behind, jump, or read stored frames again. The searches scan the index and give entry numbers,
 * which SetCursor takes and which hold until Clear empties the index.
 */
#include "player/temp_frame_store.h"

#include <algorithm>

namespace davoravevor {
namespace {

constexpr uint64_t kSecond = 1'000'000;

}  // namespace

bool TempFrameStore::Open() {
  CAutoLock guard(&index_lock_);
  // Close takes the same lock again, and Clear once more inside it, so the lock has to admit the
  // thread that already holds it.
  Close();
  file_ = File::CreateTemporary("zovorure");
  return file_.IsOpen();
}

void TempFrameStore::Close() {
  CAutoLock guard(&index_lock_);
  file_.Close();
  Clear();
}

bool TempFrameStore::IsOpen() const {
  CAutoLock guard(&index_lock_);
  return file_.IsOpen();
}

void TempFrameStore::Clear() {
  CAutoLock guard(&index_lock_);
  // Assigning a new vector gives back the old one's memory, which clear() would keep.
  index_ = std::vector<StreamIndexEntry>();
  cursor_ = 0;
  file_.Truncate(0);
}

bool TempFrameStore::WriteTempFrame(FrameType type, uint64_t stamp, Bytes payload) {
  CAutoLock guard(&index_lock_);
  // Payloads lie end to end: after 100 bytes at 0 and 50 at 100, the next goes to 150. A failed
  // write adds no entry, so the next payload starts at the same position.
  const uint64_t position = index_.empty() ? 0 : index_.back().position + index_.back().length;
  if (!file_.WriteAt(position, payload)) return false;
  index_.push_back({stamp, position, type, static_cast<uint32_t>(payload.size())});
  return true;
}

std::optional<TempFrameStore::Frame> TempFrameStore::ReadIndexedFrame(std::vector<uint8_t>* buffer) {
  CAutoLock guard(&index_lock_);
  while (cursor_ < index_.size()) {
    const size_t number = cursor_++;
    const StreamIndexEntry& entry = index_[number];
    if (buffer->size() < entry.length) buffer->resize(entry.length);
    // The buffer only grows, so the view is cut to this entry's length. The next read into the
    // same buffer overwrites the payload.
    const MutableBytes payload(buffer->data(), entry.length);
    if (file_.ReadAt(entry.position, payload)) return Frame{number, entry.type, entry.stamp, payload};
  }
  return std::nullopt;
}

size_t TempFrameStore::GetCursor() const {
  CAutoLock guard(&index_lock_);
  return cursor_;
}

void TempFrameStore::SetCursor(size_t number) {
  CAutoLock guard(&index_lock_);
  // Kept within the index, or the subtraction in GetRemaining would wrap.
  cursor_ = std::min(number, index_.size());
}

std::optional<StreamIndexEntry> TempFrameStore::PeekEntry() const {
  CAutoLock guard(&index_lock_);
  return cursor_ < index_.size() ? std::optional(index_[cursor_]) : std::nullopt;
}

size_t TempFrameStore::GetRemaining() const {
  CAutoLock guard(&index_lock_);
  return index_.size() - cursor_;
}

uint32_t TempFrameStore::GetRemainingSeconds() const {
  CAutoLock guard(&index_lock_);
  if (cursor_ == index_.size()) return 0;
  const uint64_t here = index_[cursor_].stamp / kSecond;
  const uint64_t last = index_.back().stamp / kSecond;
  return static_cast<uint32_t>(std::max(here, last) - std::min(here, last));
}

std::optional<uint64_t> TempFrameStore::GetFirstStamp() const {
  CAutoLock guard(&index_lock_);
  return index_.empty() ? std::nullopt : std::optional(index_.front().stamp);
}

std::optional<uint32_t> TempFrameStore::GetCursorSeconds() const {
  CAutoLock guard(&index_lock_);
  if (index_.empty()) return std::nullopt;
  const uint64_t first = index_.front().stamp;
  const uint64_t here = std::max(index_[std::min(cursor_, index_.size() - 1)].stamp, first);
  // Half a second is added to round: 2.4 s gives 2, and 2.5 s gives 3.
  return static_cast<uint32_t>((here - first + kSecond / 2) / kSecond);
}

template <typename Predicate>
std::optional<size_t> TempFrameStore::Find(size_t from, Predicate matches) const {
  CAutoLock guard(&index_lock_);
  for (size_t number = from; number < index_.size(); ++number) {
    if (matches(index_[number])) return number;
  }
  return std::nullopt;
}

// Takes the first match in order of arrival, which need not be the one with the nearest stamp.
std::optional<size_t> TempFrameStore::FindStamp(uint64_t at_least, bool i_frame) const {
  return Find(0, [&](const auto& entry) { return entry.stamp >= at_least && (!i_frame || IsIFrame(entry.type)); });
}

std::optional<size_t> TempFrameStore::FindIFrameFrom(size_t number) const {
  return Find(number, [](const auto& entry) { return IsIFrame(entry.type); });
}

std::optional<size_t> TempFrameStore::FindIFrameBefore(size_t number) const {
  CAutoLock guard(&index_lock_);
  // The entry at `number` itself is left out: 3 looks at 2, 1 and 0.
  for (number = std::min(number, index_.size()); number-- > 0;) {
    if (IsIFrame(index_[number].type)) return number;
  }
  return std::nullopt;
}

}  // namespace davoravevor
