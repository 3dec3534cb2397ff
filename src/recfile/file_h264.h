#pragma once

#include <optional>
#include <vector>

#include "platform/file.h"
#include "recfile/rec_file.h"
#include "recfile/record_scanner.h"

namespace davoravevor {

// The reader of native recordings. An index only saves time: a file whose index is missing, incomplete or wrong is
// sought and stepped by scanning.
class CFileH264 : public CRecFile {
 public:
  bool OpenFile(const std::string& path) override;
  void CloseFile() override;
  bool Rewind() override;
  RecFramePtr ReadFrame() override;
  RecFramePtr NextIFrame() override;
  RecFramePtr PrevIFrame() override;
  bool SetCurrentFrame(uint64_t position) override;
  bool Seek(int32_t ms) override;
  std::optional<uint64_t> GetTimeOffset(int32_t ms) override;

  // The first record head in some bytes. Without one, `*rest` becomes the number of bytes that can be dropped.
  static std::optional<size_t> FindFrameInBuffer(Bytes bytes, size_t* rest);

 protected:
  // The steps of OpenFile that another kind of file may do otherwise.
  virtual std::optional<RecFileHeader> ReadHead(const File& file, const std::string& path);
  virtual std::optional<uint64_t> ReadFileBeginPts(const File& file) REQUIRES(file_lock_);
  virtual void FinishOpen(bool /*found_stamps*/) {}

 private:
  void ReadIndexTable() REQUIRES(file_lock_);
  std::optional<uint64_t> ReadFileEndPts() REQUIRES(file_lock_);
  void ResetParse(uint64_t position) REQUIRES(file_lock_);
  RecFramePtr HandOut(const std::optional<Record>& record) REQUIRES(file_lock_);

  size_t SearchIndex(size_t low, size_t high, uint64_t stamp) const REQUIRES(file_lock_);
  size_t CountEntriesBefore(uint64_t position) const REQUIRES(file_lock_);
  std::optional<Record> ReadIFrameAt(size_t entry) REQUIRES(file_lock_);

  // The last head before `limit` of an I-frame, or with `any_video` of a P-frame too.
  std::optional<Record> FindVideoHeaderBackward(uint64_t limit, bool any_video) REQUIRES(file_lock_);
  std::optional<Record> ScanNextIFrame(uint64_t boundary) REQUIRES(file_lock_);
  std::optional<Record> ScanPrevIFrame(uint64_t limit) REQUIRES(file_lock_);
  uint64_t RefineSeek(uint64_t stamp) REQUIRES(file_lock_);
  std::optional<Record> StepToTime(uint64_t stamp, uint64_t boundary) REQUIRES(file_lock_);

  File file_ GUARDED_BY(file_lock_);
  std::optional<RecordScanner> records_ GUARDED_BY(file_lock_);  // while a file is open
  std::vector<RecIndexEntry> index_ GUARDED_BY(file_lock_);      // the I-frames, in file order
  uint64_t current_position_ GUARDED_BY(file_lock_) = 0;         // backward steps count from here
  uint64_t read_position_ GUARDED_BY(file_lock_) = 0;            // reading and forward steps go on from here
};

}  // namespace davoravevor
