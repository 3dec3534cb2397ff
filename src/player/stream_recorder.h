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
  // A picture that can't be written ends the recording. A frame that the player `refused` is written at once, and the
  // host then offers it again: the next frame, when it has the same type, stamp and length, is that one and isn't
  // written a second time.
  void OnFrame(FrameType type, uint64_t stamp, Bytes payload, bool refused);

 private:
  struct Offer {
    bool operator==(const Offer&) const = default;

    FrameType type;
    uint64_t stamp;
    size_t length;
  };

  void WriteHead() REQUIRES(lock_);
  void StopAfterFailure() REQUIRES(lock_);

  mutable CMutexLock lock_;
  std::unique_ptr<CRecWriter> writer_ GUARDED_BY(lock_);
  StreamAttr attr_ GUARDED_BY(lock_){};
  std::optional<Offer> refused_ GUARDED_BY(lock_);  // written, and yet to come again
};

}  // namespace davoravevor
