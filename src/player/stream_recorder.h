#pragma once

#include <array>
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

  // Takes an attribute block. The first valid one becomes the head of a running recording; a valid block after a valid
  // one ends it, since a file has room for one only. A block without its magic is damage and changes nothing.
  void OnStreamAttr(const StreamAttr& attr);
  // A picture that can't be written ends the recording. A frame that the player `refused` is written at once, and the
  // host then offers it again, maybe after frames of another medium: a later frame with the same type, stamp and bytes
  // is that one, and isn't written a second time. Two alike frames that the stream carries are both written.
  void OnFrame(FrameType type, uint64_t stamp, Bytes payload, bool refused);

 private:
  // Enough for a refused frame of each medium, and for a host that offers several again in a row.
  static constexpr size_t kRememberedRefusals = 8;

  struct Offer {
    FrameType type;
    uint64_t stamp;
    size_t length;
    uint64_t checksum;
    uint64_t refusal;  // the number of the latest refusal of this frame
  };
  using Marks = std::array<std::optional<Offer>, kRememberedRefusals>;

  // The mark of the refused frame that this offer brings again, or the end.
  Marks::iterator FindRefused(FrameType type, uint64_t stamp, Bytes payload, std::optional<uint64_t>* checksum)
      REQUIRES(lock_);
  // A frame refused again keeps its own mark; a new one takes a free mark, else the one refused longest ago.
  void Remember(Marks::iterator mark, const Offer& offer) REQUIRES(lock_);

  void WriteHead() REQUIRES(lock_);
  void StopAfterFailure() REQUIRES(lock_);

  mutable CMutexLock lock_;
  std::unique_ptr<CRecWriter> writer_ GUARDED_BY(lock_);
  StreamAttr attr_ GUARDED_BY(lock_){};
  // Written, and yet to come again.
  Marks refused_ GUARDED_BY(lock_);
  uint64_t refusals_ GUARDED_BY(lock_) = 0;
};

}  // namespace davoravevor
