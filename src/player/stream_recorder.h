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
  // False when none was running, or its file could not be finished or lacks a frame.
  bool Stop();
  bool IsRecording() const;

  // Takes an attribute block. The first valid one becomes the head of a running recording. A valid block with the same
  // video codec, resolution and sound as the head changes nothing, for a camera sends its block again at each
  // reconnect; one that changes any of them ends the recording, since a file has room for one head only. A block
  // without its magic is damage and changes nothing.
  void OnStreamAttr(const StreamAttr& attr);
  // A picture or user data that can't be written ends the recording. A piece of sound that can't be written costs only
  // itself, for damaged sound is common; the recording goes on, and Stop then tells of the loss. A frame of a type
  // that no recording holds is left out. A frame that the player `refused` is written at once, and the host then offers
  // it again, maybe after frames of another medium: a later frame with the same type, stamp and bytes is that one, and
  // isn't written a second time, also into a recording started meanwhile. A host sends each medium in order, so any
  // other frame of the medium tells that the refused one won't come back: one mark for each medium remembers it. Two
  // alike frames that the stream carries are both written.
  void OnFrame(FrameType type, uint64_t stamp, Bytes payload, bool refused);

 private:
  struct Offer {
    FrameType type;
    uint64_t stamp;
    size_t length;
    uint64_t checksum;
  };
  enum Medium { kVideo, kSound, kUserData, kMedia };

  // Whether the host's frame type is one that recordings hold, and which medium.
  static std::optional<Medium> MediumOf(FrameType type);
  static bool IsOfferedAgain(const Offer& refused, FrameType type, uint64_t stamp, Bytes payload);

  void WriteHead() REQUIRES(lock_);
  void StopAfterFailure() REQUIRES(lock_);

  mutable CMutexLock lock_;
  std::unique_ptr<CRecWriter> writer_ GUARDED_BY(lock_);
  StreamAttr attr_ GUARDED_BY(lock_){};
  StreamAttr head_ GUARDED_BY(lock_){};  // the one in the file, or none
  // For each medium the refused frame that was recorded and may come again; recordings that follow keep them.
  std::array<std::optional<Offer>, kMedia> refused_ GUARDED_BY(lock_);
  bool lost_ GUARDED_BY(lock_) = false;  // a frame of the running recording
};

}  // namespace davoravevor
