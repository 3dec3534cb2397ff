#include "recfile/rec_writer_native.h"

#include <array>

#include "foundation/local_time.h"
#include "foundation/log.h"
#include "recfile/record_scanner.h"

namespace davoravevor {
namespace {

constexpr std::array<uint8_t, kRecHeadBytes - sizeof(RecFileHeader)> kZeros = {};

constexpr bool FitsWithIndex(uint64_t end_of_records, size_t entries) {
  return end_of_records + sizeof(RecIndexHead) + entries * sizeof(RecIndexEntry) <= kMaxRecFileBytes;
}

}  // namespace

bool CRecWriterNative::OpenWriter(const std::string& path) {
  CAutoLock guard(&lock_);
  GiveUpClose();
  File file = File::Open(path, File::Mode::kReplace);
  if (!WriteEmptyHead(file)) return false;
  file_ = std::move(file);
  return true;
}

std::optional<uint32_t> CRecWriterNative::OpenWriterEx(const std::string& path) {
  CAutoLock guard(&lock_);
  GiveUpClose();
  File file = File::Open(path, File::Mode::kUpdate);
  if (!LoadIndex(file) || !FitsWithIndex(end_, index_.size())) return std::nullopt;

  const bool start_over = end_ == 0;
  // A file without an entry has no picture yet, even when it holds records: it begins at the first one written.
  begins_at_next_entry_ = index_.empty();
  head_.index_offset = 0;
  if (!(start_over ? WriteEmptyHead(file) : WriteHead(file)) || !file.Truncate(end_)) return std::nullopt;
  file_ = std::move(file);

  const uint32_t recorded_ms = index_.empty() ? 0 : SpanMs(index_.front().stamp, index_.back().stamp);
  if (!start_over) {
    Log(kLogTrace, "%s nMinSecond=%d, uiOldIndexTblOffset=%d", "CRecWriterNative::OpenWriterEx", recorded_ms,
        static_cast<uint32_t>(end_));
  }
  return recorded_ms;
}

// Takes over the head and the index of a recording, and finds the end of its last whole record: 0 when it has none.
// Fails when the file can't be read, for then nothing may be cut off it.
bool CRecWriterNative::LoadIndex(const File& file) {
  index_.clear();
  end_ = 0;
  RecFileHeader head;
  const auto head_bytes = file.ReadSomeAt(0, MutableBytesOf(head));
  if (!head_bytes) return false;
  if (*head_bytes < sizeof head || head.magic != kRecFileMagic) return true;

  RecordScanner records(file, head);
  index_ = records.ReadIndexEntries([](FrameType) { return true; });
  while (!index_.empty() && !records.RecordAt(index_.back().position)) index_.pop_back();
  auto record = index_.empty() ? records.Next(records.begin()) : records.RecordAt(index_.back().position);

  // The table may be missing or cut off, so the records behind its last entry are entered. Those without a stamp of
  // their own get that of the frame before.
  uint64_t stamp = index_.empty() ? 0 : index_.back().stamp;
  for (; record && end_ <= kMaxRecFileBytes; record = records.Next(record->End())) {
    const auto position = static_cast<uint32_t>(record->position);
    if (record->HasStamp()) stamp = record->stamp;
    if (IsIndexed(record->type) && (index_.empty() || index_.back().position != position)) {
      index_.push_back({record->seconds_of_day, position, stamp, record->type});
    }
    end_ = record->PaddedEnd();
  }
  if (records.HasFailed()) return false;

  if (end_ != 0 && records.IsClosed()) end_ = records.end();
  head_ = head;
  head_.data_offset = static_cast<uint32_t>(records.begin() - kRecHeadBytes);
  return true;
}

bool CRecWriterNative::WriteEmptyHead(File& file) {
  InitEmptyHead(&head_);
  begins_at_next_entry_ = true;
  index_.clear();
  end_ = kRecHeadBytes;
  return WriteHead(file);
}

bool CRecWriterNative::WriteHead(File& file) {
  return file.WriteAt(0, {BytesOf(head_), kZeros});
}

bool CRecWriterNative::SetFileHead(Bytes block) {
  CAutoLock guard(&lock_);
  const auto attr = ToStreamAttr(block);
  if (!attr) return true;
  head_.stream_attr = *attr;
  return !file_.IsOpen() || WriteHead(file_);
}

bool CRecWriterNative::WriteFrame(FrameType type, uint64_t stamp, Bytes payload, RecPositions* positions) {
  CAutoLock guard(&lock_);
  if (!file_.IsOpen()) return true;
  if (closing_) return false;
  if (state_ != State::kRecording) {
    if (!IsIFrame(type)) return state_ == State::kWaitingForIFrame;
    state_ = State::kFirstIFrameLost;
  }
  // The stored audio code is no API code.
  const FrameType stored = FrameClass(type) == kClassStoredAudio ? kStoredUnknown : StoredType(type);
  if (!WriteRecord(stored, stamp, payload, positions)) return false;
  state_ = State::kRecording;
  return true;
}

bool CRecWriterNative::WriteRecord(FrameType type, uint64_t stamp, Bytes payload, RecPositions* positions) {
  if (payload.size() > kMaxFrameBytes) return false;
  const Record record{end_, type, static_cast<uint32_t>(payload.size())};
  const bool indexed = IsIndexed(type);
  if (!FitsWithIndex(record.PaddedEnd(), index_.size() + indexed)) return false;

  const StreamFrameHead other{type, record.length, IsAudioFrame(type) ? stamp : 0};
  VideoFrameHead video{.type = type, .length = record.length, .stamp = stamp};
  const bool begins = indexed && begins_at_next_entry_;
  const auto now = IsVideoFrame(type) || begins ? RecDateTime::From(GetLocalTime()) : RecDateTime{};
  if (IsVideoFrame(type)) {
    video.hour = now.hour;
    video.minute = now.minute;
    video.second = now.second;
    video.distance = IsIFrame(type) ? static_cast<uint32_t>(end_ - previous_video_) : 0;
  }

  // The entry comes first, because making it can throw.
  if (indexed) index_.push_back({SecondsOfDay(video), static_cast<uint32_t>(end_), stamp, type});
  const Bytes head = IsVideoFrame(type) ? BytesOf(video) : BytesOf(other);
  if (!file_.WriteAt(end_, {head, payload, Bytes(kZeros).first(PaddingOf(record.length))})) {
    if (indexed) index_.pop_back();
    file_.Truncate(end_);
    return false;
  }

  if (IsVideoFrame(type)) previous_video_ = end_;
  // The first entry is an I-frame, since nothing comes before one: the begin takes the entry's time of day, and the
  // date of that moment, also when it comes after midnight. The head says so at once, for a file whose writer dies is
  // continued with the begin that it states. That write needs no new room, and the record is in the file anyway.
  if (begins) {
    head_.begin = now;
    begins_at_next_entry_ = false;
    WriteHead(file_);
  }
  end_ = record.PaddedEnd();
  if (positions) *positions = {static_cast<uint32_t>(record.PayloadPosition()), static_cast<uint32_t>(end_)};
  return true;
}

bool CRecWriterNative::CloseWriter() {
  CAutoLock guard(&lock_);
  state_ = State::kWaitingForIFrame;
  previous_video_ = 0;
  if (!file_.IsOpen()) return true;

  if (!index_.empty()) {
    // The begin was set at the file's first entry, and a continued file keeps the one that it states, whether it was
    // closed or cut off.
    if (const auto begin = GetFileBeginTime()) {
      head_.begin = RecDateTime::From(*begin);
    } else {
      head_.end.SetTimeOfDay(index_.back().seconds_of_day);
    }
    const bool indexed = WriteIndexTable();
    // The head points at the table only once the table is whole. It needs no new room, so a full disk still gets the
    // times.
    const bool headed = WriteHead(file_);
    closing_ = !indexed || !headed;
    if (closing_) return false;
    index_.clear();
  }
  closing_ = false;
  return file_.Close();
}

bool CRecWriterNative::IsCloseUnfinished() const {
  CAutoLock guard(&lock_);
  return closing_;
}

void CRecWriterNative::GiveUpClose() {
  if (CloseWriter()) return;
  closing_ = false;
  index_.clear();
  file_.Close();
}

bool CRecWriterNative::WriteIndexTable() {
  const Bytes entries = ToBytes(index_.data(), index_.size() * sizeof(RecIndexEntry));
  if (!file_.WriteAt(end_, {BytesOf(RecIndexHead()), entries})) {
    file_.Truncate(end_);
    return false;
  }
  head_.index_offset = static_cast<uint32_t>(end_);
  return true;
}

}  // namespace davoravevor
