#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/frame_type.h"
#include "platform/bytes.h"
#include "platform/mutex_lock.h"

namespace davoravevor {

// A host's path (ZOVORURE_PATH_...; every kind but narrow is wide) in UTF-8. Empty for a null one.
std::string PathFromHost(const void* path, uint32_t path_kind);

// The stream attributes at the front of a host's block, when it is long enough and has the magic.
std::optional<StreamAttr> ToStreamAttr(Bytes block);

// Where a frame went in the file.
struct RecPositions {
  uint32_t payload = 0;
  uint32_t end = 0;  // behind the padding
};

// Writes one recording at a time. Any thread may call, and a writer that is destroyed closes its file.
class CRecWriter {
 public:
  // The writer for a file of this name, not yet open.
  static std::unique_ptr<CRecWriter> CreateRecWriter(const std::string& path);

  virtual ~CRecWriter() = default;

  // Starts a recording, in place of any file of that name.
  virtual bool OpenWriter(const std::string& path) = 0;
  // Goes on with a recording, or starts one where there is none. Gives the milliseconds that it holds already.
  virtual std::optional<uint32_t> OpenWriterEx(const std::string& path) = 0;
  // A block that ToStreamAttr refuses is ignored, which is no failure.
  virtual bool SetFileHead(Bytes block) = 0;
  // Takes an API code. Frames before the first I-frame, and frames for a closed writer, are dropped, which is no
  // failure. `positions`, if any, is set only when the format has them and the frame was written.
  virtual bool WriteFrame(FrameType type, uint64_t stamp, Bytes payload, RecPositions* positions) = 0;
  // Finishes the file. When a step of it fails, as when the disk refuses a write, the writer either closes the file
  // anyway or, where IsCloseUnfinished then says so, keeps it open: every write made before stays whole in it, frames
  // are refused, and another call goes on from the step that failed, so that it is finished once the disk takes it. An
  // open, or the writer's destruction, gives such a close up after one more attempt, keeping what was written. Either
  // way the writer can be opened again.
  virtual bool CloseWriter() = 0;
  // After a CloseWriter that failed: whether calling it again may still finish the file.
  virtual bool IsCloseUnfinished() const { return false; }

  // The begin that the file is to state once it is closed. Year 0 fails, and cancels an earlier setting.
  bool SetFileBeginTime(bool enable, uint32_t year, uint32_t month, uint32_t day, int32_t seconds_of_day);

 protected:
  std::optional<SYSTEMTIME> GetFileBeginTime() const;

 private:
  mutable CMutexLock begin_time_lock_;
  std::optional<SYSTEMTIME> begin_time_ GUARDED_BY(begin_time_lock_);
};

}  // namespace davoravevor
