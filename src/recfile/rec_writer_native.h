#pragma once

#include <vector>

#include "platform/file.h"
#include "recfile/rec_format.h"
#include "recfile/rec_writer.h"

namespace davoravevor {

// The writer of native recordings. Each record goes to the system in one call before it is reported written, and
// after every step the file is one that can be read and appended to.
class CRecWriterNative final : public CRecWriter {
 public:
  ~CRecWriterNative() override { CloseWriter(); }

  bool OpenWriter(const std::string& path) override;
  std::optional<uint32_t> OpenWriterEx(const std::string& path) override;
  bool SetFileHead(Bytes block) override;
  bool WriteFrame(FrameType type, uint64_t stamp, Bytes payload, RecPositions* positions) override;
  // A close that fails keeps the file open and its records whole: without the index table, which a reader rebuilds
  // from the records, or with it and the head of before.
  bool CloseWriter() override;
  bool IsCloseUnfinished() const override;

 private:
  enum class State {
    kWaitingForIFrame,
    kFirstIFrameLost,  // still waiting, but a frame that is dropped now is one that should have been recorded
    kRecording,
  };

  bool LoadIndex(const File& file) REQUIRES(lock_);
  bool WriteEmptyHead(File& file) REQUIRES(lock_);
  bool WriteHead(File& file) REQUIRES(lock_);
  bool WriteRecord(FrameType type, uint64_t stamp, Bytes payload, RecPositions* positions) REQUIRES(lock_);
  bool WriteIndexTable() REQUIRES(lock_);
  void GiveUpClose() REQUIRES(lock_);

  mutable CMutexLock lock_;
  File file_ GUARDED_BY(lock_);
  State state_ GUARDED_BY(lock_) = State::kWaitingForIFrame;
  RecFileHeader head_ GUARDED_BY(lock_) = {};  // its attributes carry over to the next file
  std::vector<RecIndexEntry> index_ GUARDED_BY(lock_);
  uint64_t end_ GUARDED_BY(lock_) = 0;             // where the next record goes
  uint64_t previous_video_ GUARDED_BY(lock_) = 0;  // the position of the last video record since the open
  // Until the first entry of a file that has none: its begin is then set, and a search by time counts from there.
  bool begins_at_next_entry_ GUARDED_BY(lock_) = false;
  bool closing_ GUARDED_BY(lock_) = false;  // a close failed, and the file stays open for the next attempt
};

}  // namespace davoravevor
