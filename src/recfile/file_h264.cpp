/*
 * Opens a recording, hands out its records in file order, steps between its I-frames and turns a
 * time into a file position. OpenFile sets up the scanner, the index and the begin and end stamps
 * on which the other calls rest. Frames leave through HandOut, which moves the positions that the
 * next read and the next backward step start from. An index entry found wrong empties index_, and
 * scanning takes over. Public methods call each other under file_lock_, so a thread must be able
 * to take it twice.
 */
#include "recfile/file_h264.h"

#include <algorithm>

namespace davoravevor {
namespace {

// An I-frame this close to the time sought is as good as any.
constexpr uint64_t kNearStamps = 1000000;

constexpr uint64_t Distance(uint64_t a, uint64_t b) {
  return a < b ? b - a : a - b;
}

bool IsKnown(const Record& record) {
  return record.type != kStoredUnknown;
}

}  // namespace

bool CFileH264::OpenFile(const std::string& path) {
  CAutoLock guard(&file_lock_);
  CloseFile();
  m_FileInfo = {};
  File file = File::Open(path, File::Mode::kRead);
  const auto head = ReadHead(file, path);
  if (!head) return false;

  file_ = std::move(file);
  records_.emplace(file_, *head);
  // This comes before the stamps are read, since both ends are taken from the index when there is
  // one.
  ReadIndexTable();
  const auto begin = ReadFileBeginPts(file_);
  const auto end = begin ? ReadFileEndPts() : std::nullopt;
  if (end) {
    const RecDateTime& time = head->begin;
    m_FileInfo = {.begin_time = {time.year, time.month, 0, time.day, time.hour, time.minute, time.second, 0},
                  .nTotalMinSecond = SpanMs(*begin, *end),
                  .u64FileBegPts = *begin,
                  .u64FileEndPts = std::max(*begin, *end),
                  .audio_codec = head->stream_attr.audio_codec,
                  .stream_attr = std::nullopt};
    if (IsValidStreamAttr(head->stream_attr)) m_FileInfo.stream_attr = head->stream_attr;
  } else {
    CloseFile();
  }
  FinishOpen(end.has_value());
  // Without an end stamp the file is closed by now, so Rewind finds no scanner and its false
  // becomes the result.
  return Rewind();
}

std::optional<RecFileHeader> CFileH264::ReadHead(const File& file, const std::string&) {
  RecFileHeader head;
  if (!file.ReadAt(0, MutableBytesOf(head)) || head.magic != kRecFileMagic) return std::nullopt;
  return head;
}

void CFileH264::ReadIndexTable() {
  index_ = records_->ReadIndexEntries([](FrameType type) { return type == kClassIFrame; });
  if (index_.empty()) return;
  // The table doesn't say how long it is. One that was cut off shows by an I-frame behind its last entry.
  const auto last = ReadIFrameAt(index_.size() - 1);
  if (last && ScanNextIFrame(last->End())) index_.clear();
}

std::optional<uint64_t> CFileH264::ReadFileBeginPts(const File& file) {
  if (!index_.empty()) return uint64_t{index_.front().stamp};
  if (records_->IsClosed()) {
    const auto first = records_->FindFirst(records_->begin(), [](const Record& record) { return record.HasStamp(); });
    return first ? std::optional(first->stamp) : std::nullopt;
  }
  VideoFrameHead head;
  if (!file.ReadAt(records_->begin(), MutableBytesOf(head))) return std::nullopt;
  if (!IsVideoFrame(head.type) && !IsAudioFrame(head.type)) return std::nullopt;
  return GetHeaderStamp(BytesOf(head));
}

std::optional<uint64_t> CFileH264::ReadFileEndPts() {
  if (!index_.empty()) return uint64_t{index_.back().stamp};
  const auto last = FindVideoHeaderBackward(records_->end(), true);
  return last ? std::optional(last->stamp) : std::nullopt;
}

void CFileH264::CloseFile() {
  CAutoLock guard(&file_lock_);
  records_.reset();
  index_.clear();
  file_.Close();
}

bool CFileH264::Rewind() {
  CAutoLock guard(&file_lock_);
  if (records_) ResetParse(records_->begin());
  return records_.has_value();
}

void CFileH264::ResetParse(uint64_t position) {
  current_position_ = read_position_ = position;
}

RecFramePtr CFileH264::ReadFrame() {
  CAutoLock guard(&file_lock_);
  if (!records_) return nullptr;
  auto record = records_->FindFirst(read_position_, IsKnown);
  // read_position_ stays put when nothing is found, so a later call tries the same place again
  // once the file has grown.
  if (!record && records_->Grow()) record = records_->FindFirst(read_position_, IsKnown);
  return HandOut(record);
}

RecFramePtr CFileH264::HandOut(const std::optional<Record>& record) {
  if (!record) return nullptr;
  RecFramePtr frame = GetFrameBuffer(record->length);
  if (!frame || !records_->ReadPayload(*record, {frame->data.get(), record->length})) return nullptr;
  frame->stamp = record->stamp;
  frame->length = record->length;
  frame->type = record->type;
  frame->position = record->position;

  // Both positions move only after the payload has been read, so a failure leaves the reader where
  // it was. Sound moves just the read position, and a backward step still counts from the last
  // picture.
  if (IsVideoFrame(record->type)) current_position_ = record->position;
  read_position_ = record->End();
  return frame;
}

bool CFileH264::SetCurrentFrame(uint64_t position) {
  CAutoLock guard(&file_lock_);
  const auto record = records_ ? records_->RecordAt(position) : std::nullopt;
  if (!record || !IsVideoFrame(record->type)) return false;
  current_position_ = position;
  read_position_ = record->End();
  return true;
}

RecFramePtr CFileH264::NextIFrame() {
  CAutoLock guard(&file_lock_);
  if (!records_) return nullptr;
  std::optional<Record> record;
  if (const size_t entry = CountEntriesBefore(read_position_); entry < index_.size()) record = ReadIFrameAt(entry);
  // Not an else, because ReadIFrameAt may just have emptied the index. When the index is intact
  // but has no entry further on, only the Grow below leads to a scan.
  if (index_.empty()) record = ScanNextIFrame(read_position_);
  if (!record && records_->Grow()) record = ScanNextIFrame(read_position_);
  return HandOut(record);
}

RecFramePtr CFileH264::PrevIFrame() {
  CAutoLock guard(&file_lock_);
  if (!records_) return nullptr;
  std::optional<Record> record;
  // Only entries strictly before the current frame count, so repeated calls keep moving back. With
  // I-frames at 100, 500 and 900 and the current one at 500, the frame at 100 is given.
  if (const size_t entries = CountEntriesBefore(current_position_); entries > 0) record = ReadIFrameAt(entries - 1);
  if (index_.empty()) record = ScanPrevIFrame(current_position_);
  return HandOut(record);
}

bool CFileH264::Seek(int32_t ms) {
  CAutoLock guard(&file_lock_);
  const auto position = GetTimeOffset(ms);
  if (position) ResetParse(*position);
  return position.has_value();
}

std::optional<uint64_t> CFileH264::GetTimeOffset(int32_t ms) {
  CAutoLock guard(&file_lock_);
  if (!records_ || ms < 0 || static_cast<uint32_t>(ms) > m_FileInfo.nTotalMinSecond) return std::nullopt;
  const uint64_t stamp = m_FileInfo.u64FileBegPts + ms * uint64_t{1000};

  std::optional<Record> record;
  // The last entry is left out: it marks the end of the recording's time, and a seek is to leave something to play.
  if (!index_.empty()) record = ReadIFrameAt(SearchIndex(0, index_.size() - 1, stamp));
  if (index_.empty()) record = StepToTime(stamp, RefineSeek(stamp));
  return record ? std::optional(record->position) : std::nullopt;
}

// An entry in [low, high) that is near the stamp, or else the last one before it.
size_t CFileH264::SearchIndex(size_t low, size_t high, uint64_t stamp) const {
  // The entry at low is at or before the stamp, unless low is still where it began. With entries
  // every 2,000,000 from 0 to 8,000,000 and high at 4, a stamp of 3,500,000 returns entry 2 at
  // once, though that is 500,000 later; 5,000,000 narrows to low 2 and high 3 and returns 2.
  while (high - low > 1) {
    const size_t middle = low + (high - low) / 2;
    if (Distance(index_[middle].stamp, stamp) < kNearStamps) return middle;
    (index_[middle].stamp <= stamp ? low : high) = middle;
  }
  return low;
}

size_t CFileH264::CountEntriesBefore(uint64_t position) const {
  const auto before = [position](const RecIndexEntry& entry) { return entry.position < position; };
  return std::ranges::partition_point(index_, before) - index_.begin();
}

// An entry that leads to no I-frame discredits the index, which is dropped.
std::optional<Record> CFileH264::ReadIFrameAt(size_t entry) {
  const auto record = records_->RecordAt(index_[entry].position);
  if (record && IsIFrame(record->type)) return record;
  // Callers must test index_ again after this and may not use their entry numbers any more.
  index_.clear();
  return std::nullopt;
}

std::optional<Record> CFileH264::ScanNextIFrame(uint64_t boundary) {
  return records_->FindFirst(boundary, [](const Record& record) { return IsIFrame(record.type); });
}

std::optional<Record> CFileH264::FindVideoHeaderBackward(uint64_t limit, bool any_video) {
  return records_->FindLast(limit, any_video ? IsVideoFrame : IsIFrame);
}

std::optional<Record> CFileH264::ScanPrevIFrame(uint64_t limit) {
  return FindVideoHeaderBackward(limit, false);
}

// A boundary shortly before a stamp. Each probe is placed in proportion to the stamps that enclose it, which takes one
// probe at a steady bit rate and a few otherwise, whatever the length of the file. A probe that doesn't halve the error
// is followed by one in the middle, so that gaps and wild stamps cost no more than a bisection.
uint64_t CFileH264::RefineSeek(uint64_t stamp) {
  constexpr uint64_t kBytesWorthAProbe = 32 << 10;
  struct Point {
    uint64_t position;
    uint64_t stamp;
  };
  Point low{records_->begin(), m_FileInfo.u64FileBegPts};
  Point high{records_->end(), m_FileInfo.u64FileEndPts};
  uint64_t least_error = UINT64_MAX;
  bool converging = true;

  // low.stamp never passes the stamp, so the unsigned difference can't wrap: the search starts at
  // the recording's begin, and low moves only to records before the stamp.
  while (stamp - low.stamp > kNearStamps && high.position - low.position > kBytesWorthAProbe) {
    // The aim lies a little early so that a good guess lands before the stamp and ends the loop.
    // With bytes and stamps both running from 0 to 100,000,000, a stamp of 50,000,000 gives an aim
    // of 49,500,000, a share of 0.495 and a guess of 49,499,999; a record found there with stamp
    // 49,500,500 is near enough.
    const uint64_t aim = stamp - kNearStamps / 2;
    const double share = converging ? static_cast<double>(aim - low.stamp) / (high.stamp - low.stamp) : 0.5;
    const uint64_t guess = low.position + static_cast<uint64_t>(share * (high.position - low.position - 1));

    const auto found = records_->FindAnchor(guess, high.position);
    if (found && found->stamp < stamp) {
      low = {found->position, found->stamp};
    } else {
      high = {guess, found ? found->stamp : high.stamp};
    }
    const uint64_t error = found ? Distance(found->stamp, aim) : UINT64_MAX;
    // After a least error of 8,000,000, one of 5,000,000 is no halving, so the next probe is in
    // the middle; 2,000,000 after that is below 2,500,000 and brings back the proportional guess.
    converging = error < least_error / 2;
    least_error = std::min(least_error, error);
  }
  return low.position;
}

// The last I-frame before a stamp, or the next one when that is near and nearer.
std::optional<Record> CFileH264::StepToTime(uint64_t stamp, uint64_t boundary) {
  const auto due = records_->FindFirst(
      boundary, [stamp](const Record& record) { return IsVideoFrame(record.type) && record.stamp >= stamp; });
  const uint64_t split = due ? due->position : records_->end();
  const auto before = ScanPrevIFrame(split);
  if (!before) return ScanNextIFrame(split);

  // For a stamp of 10,000,000 and an I-frame before it at 9,200,000 the reach is 800,000: a next
  // I-frame at 10,500,000 is taken, one at 10,900,000 isn't. At equal distance the later one wins.
  const uint64_t reach = std::min(kNearStamps, Distance(before->stamp, stamp));
  const auto is_near = [&](const Record& record) { return Distance(record.stamp, stamp) <= reach; };
  // A picture out of reach ends the search too, so that a long run of P-frames isn't scanned for
  // an I-frame too far off to be chosen. Hence is_near is asked again below.
  const auto after = records_->FindFirst(split, [&](const Record& record) {
    return IsIFrame(record.type) || (IsVideoFrame(record.type) && !is_near(record));
  });
  return after && is_near(*after) ? after : before;
}

}  // namespace davoravevor
