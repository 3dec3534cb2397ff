#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/frame_type.h"
#include "platform/mutex_lock.h"
#include "recfile/rec_writer.h"

namespace davoravevor {

// Records what a stream player receives. Any thread may call.
class StreamRecorder {
 public:
  // True when a recording runs afterwards. One that is running already goes on unchanged.
  bool Start(const std::string& path);
  // False when none was running, or its file could not be finished.
  bool Stop();
  bool IsRecording() const;

  // Takes an attribute block, whose magic may be wrong. The first valid one becomes the head of a running recording;
  // any block after a valid one ends it, since a file has room for one only.
  void OnStreamAttr(const StreamAttr& attr);
  // A picture that can't be written ends the recording.
  void OnFrame(FrameType type, uint64_t stamp, Bytes payload);

 private:
  void WriteHead() REQUIRES(lock_);
  void StopAfterFailure() REQUIRES(lock_);

  mutable CMutexLock lock_;
  std::unique_ptr<CRecWriter> writer_ GUARDED_BY(lock_);
  StreamAttr attr_ GUARDED_BY(lock_){};
};

}  // namespace davoravevor
