#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/frame_type.h"
#include "foundation/thread_base.h"
#include "platform/mutex_lock.h"
#include "recfile/rec_writer.h"

namespace davoravevor {

// Records what a stream player receives. Any thread may call.
//
// The caller's thread only copies each frame into a queue; a thread of the recording's own writes them in order, so
// that a disk that is slow for a while holds up neither the host's input nor play. A disk that falls behind by more
// than the queue ends the recording as a failed write does: what was taken before is written, nothing after.
class StreamRecorder {
 public:
  enum class Outcome {
    kWhole,       // the file is finished and holds every frame that was taken
    kFramesLost,  // the file keeps what was written, at least one picture, but frames that were taken are missing
    kNothing,     // no recording ran since the last stop, or its file kept no picture
  };
  enum class Status { kRecording, kRecordingWithLosses, kNotRecording };

  // How far the writing may fall behind the frames taken.
  static constexpr std::chrono::milliseconds kMaxQueuedTime{4000};
  static constexpr size_t kMaxQueuedBytes = 8 << 20;

  explicit StreamRecorder(bool allowed = true) : allowed_(allowed) {}
  StreamRecorder(const StreamRecorder&) = delete;
  StreamRecorder& operator=(const StreamRecorder&) = delete;
  ~StreamRecorder() { Stop(); }

  // While not allowed, as when the stream is closed, nothing starts. Disallowing stops what runs.
  void Allow(bool allowed);
  // True when a recording runs afterwards. One that is running already goes on unchanged.
  bool Start(const std::string& path);
  // Returns once the file is finished, or given up on after a last attempt when the disk still refuses its close. A
  // recording that ended by itself since the last stop is reported here.
  Outcome Stop();
  // Stops as a reset or a change of the stream does: a loss is kept for Stop to tell.
  void End();
  Status GetStatus() const;
  bool IsRecording() const { return GetStatus() != Status::kNotRecording; }
  // Returns once every frame taken so far was written or given up on.
  void Flush();

  // Takes an attribute block. The first valid one becomes the head of a running recording. A valid block with the same
  // video codec, resolution and sound as the head changes nothing, for a camera sends its block again at each
  // reconnect; one that changes any of them ends the recording, since a file has room for one head only. A block
  // without its magic is damage and changes nothing.
  void OnStreamAttr(const StreamAttr& attr);
  // A picture or user data that can't be written ends the recording. A piece of sound that can't be written costs only
  // itself, for damaged sound is common; the recording goes on, and Stop then tells of the loss unless the host offers
  // it again and it is written then. A frame of a type that no recording holds is left out. A frame that the player
  // `refused` is taken at once, and the host then offers it again, maybe after frames of another medium: a later frame
  // with the same type, stamp and bytes is that one, and isn't written a second time, also into a recording started
  // meanwhile. A host sends each medium in order, so any other frame of the medium tells that the refused one won't
  // come back: one mark for each medium remembers it. Two alike frames that the stream carries are both written.
  void OnFrame(FrameType type, uint64_t stamp, Bytes payload, bool refused);

 private:
  enum Medium { kVideo, kSound, kUserData, kMedia };
  enum class Written { kQueued, kYes, kFailed };
  struct Offer {
    FrameType type;
    uint64_t stamp;
    size_t length;
    uint64_t checksum;
    uint64_t job;  // that writes it
    Written written;
  };
  // A frame to write, or a head when `medium` is empty.
  struct Job {
    uint64_t number = 0;
    std::optional<Medium> medium;
    FrameType type = 0;
    uint64_t stamp = 0;
    std::vector<uint8_t> bytes;
    std::chrono::steady_clock::time_point taken;
  };

  // Whether the host's frame type is one that recordings hold, and which medium.
  static std::optional<Medium> MediumOf(FrameType type);
  static bool IsOfferedAgain(const Offer& refused, FrameType type, uint64_t stamp, Bytes payload);

  void QueueHead() REQUIRES(lock_);
  // False when the queue is full, and the recording then ends.
  bool Queue(std::optional<Medium> medium, FrameType type, uint64_t stamp, Bytes payload) REQUIRES(lock_);
  // Takes no more frames; those queued are still written.
  void EndTaking(const char* why) REQUIRES(lock_);
  // Gives up on what is queued, after a write that failed.
  void DropQueued() REQUIRES(lock_);
  // Empty when none ran.
  std::optional<Outcome> StopRecording() REQUIRES(session_lock_);

  // The writing thread.
  static uint32_t WriteLoop(void* self);
  void WriteQueued();
  void OnWritten(const Job& job, bool written) REQUIRES(lock_);
  // False when the close is to be tried again.
  bool TryClose();
  void FinishJobs(uint64_t last);
  void FinishAllJobs();

  CMutexLock session_lock_;  // one start or stop at a time; taken before `lock_`
  bool allowed_ GUARDED_BY(session_lock_) = true;
  // Set before the writing thread starts and dropped once it has ended, so that the thread may use it without a lock.
  std::unique_ptr<CRecWriter> writer_;
  CThreadBase thread_{"zov-recorder"};

  mutable CMutexLock lock_;
  bool taking_ GUARDED_BY(lock_) = false;      // a recording runs and takes frames
  bool closed_ GUARDED_BY(lock_) = false;      // its file is finished
  bool close_over_ GUARDED_BY(lock_) = false;  // finished, or given up on
  bool lost_ GUARDED_BY(lock_) = false;        // a frame of the recording that could not be written
  bool kept_picture_ GUARDED_BY(lock_) = false;
  std::optional<Outcome> ended_ GUARDED_BY(lock_);  // of a recording that ended by itself, until Stop tells it
  StreamAttr attr_ GUARDED_BY(lock_){};
  StreamAttr head_ GUARDED_BY(lock_){};  // the one in the file, or none
  // For each medium the refused frame that was taken and may come again; recordings that follow keep them.
  std::array<std::optional<Offer>, kMedia> refused_ GUARDED_BY(lock_);
  std::deque<Job> queue_ GUARDED_BY(lock_);
  std::vector<std::vector<uint8_t>> spare_ GUARDED_BY(lock_);  // buffers of written jobs, for reuse
  size_t queued_bytes_ GUARDED_BY(lock_) = 0;
  uint64_t jobs_ GUARDED_BY(lock_) = 0;  // numbered from 1

  std::mutex progress_mutex_;
  std::condition_variable progress_;
  uint64_t finished_ = 0;  // the number of the last job done, under progress_mutex_
};

}  // namespace davoravevor
