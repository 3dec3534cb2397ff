#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/frame_type.h"
#include "platform/bytes.h"
#include "platform/mutex_lock.h"

namespace davoravevor {

class CRecFile;

struct RecFrame {
  Bytes payload() const { return {data.get(), length}; }

  uint64_t stamp = 0;  // 0 for user data
  std::unique_ptr<uint8_t[]> data;
  uint32_t capacity = 0;
  uint32_t length = 0;
  FrameType type = 0;     // kClassIFrame, kClassPFrame, kClassStoredAudio or kClassUserData
  uint64_t position = 0;  // of the record's head in the file
};

struct RecFrameReleaser {
  void operator()(RecFrame* frame) const;
  CRecFile* reader = nullptr;
};

// A frame on loan from a reader's pool. It must not outlive the reader.
using RecFramePtr = std::unique_ptr<RecFrame, RecFrameReleaser>;

struct RecFileInfo {
  RecFileSummary Summary() const { return {begin_time, nTotalMinSecond}; }

  SYSTEMTIME begin_time = {};    // as stored: the year counts from 2000
  uint32_t nTotalMinSecond = 0;  // milliseconds
  uint64_t u64FileBegPts = 0;
  uint64_t u64FileEndPts = 0;  // never before the begin; with an index, the stamp of the last I-frame
  uint32_t audio_codec = 0;
  std::optional<StreamAttr> stream_attr;  // when the file has valid ones
};

// Reads a recording. Any thread may call.
//
// The reader stands either on its current frame, the video frame last read or stepped to, or, after an open, a rewind
// or a seek, just before a record. An operation that fails leaves it where it was.
class CRecFile {
 public:
  // More frames than these can't be on loan at once.
  static constexpr size_t kPoolFrames = 5;

  // The open reader for a file of this name; null when the file can't be used.
  static std::unique_ptr<CRecFile> CreateRecFile(const std::string& path);

  virtual ~CRecFile() = default;

  virtual bool OpenFile(const std::string& path) = 0;
  virtual void CloseFile() = 0;
  virtual bool Rewind() = 0;

  // The next frame in file order. Like the steps, it gives null at the end and on failure.
  virtual RecFramePtr ReadFrame() = 0;
  // The first I-frame that ReadFrame would come to. Reading goes on behind it.
  virtual RecFramePtr NextIFrame() = 0;
  // The last I-frame before the current frame. Reading goes on behind it.
  virtual RecFramePtr PrevIFrame() = 0;
  // Makes a video frame that was handed out before the current one, as if it had just been read.
  virtual bool SetCurrentFrame(uint64_t position) = 0;

  // Goes to just before an I-frame near a time, in milliseconds from the begin. Fails outside the recording.
  virtual bool Seek(int32_t ms) = 0;
  // The position of that I-frame. The reader doesn't move.
  virtual std::optional<uint64_t> GetTimeOffset(int32_t ms) = 0;

  // Changes only while a file is being opened.
  const RecFileInfo& GetFileInfo() const { return m_FileInfo; }

 protected:
  CRecFile() { CreatePool(); }

  // A frame with room for `length` bytes; null when none is free or memory is short.
  RecFramePtr GetFrameBuffer(uint32_t length);

  CMutexLock file_lock_;  // taken before the pool's
  RecFileInfo m_FileInfo;

 private:
  friend RecFrameReleaser;

  void CreatePool();
  void PutFrameBuffer(RecFrame* frame);

  std::array<RecFrame, kPoolFrames> frames_;
  CMutexLock pool_lock_;
  std::vector<RecFrame*> free_frames_ GUARDED_BY(pool_lock_);
};

}  // namespace davoravevor
