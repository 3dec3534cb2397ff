#pragma once

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

#include "player/base_player.h"
#include "player/group_clock.h"
#include "player/stamp_steps.h"
#include "player/stream_recorder.h"
#include "player/temp_frame_store.h"
#include "recfile/parse_data.h"

namespace davoravevor {

// Plays frames that the host pushes in, in one of the three ZOVORURE_STREAM_... modes.
class CPlayerStream final : public CBasePlayer {
 public:
  // A channel of a playback group gets the group's handle and follows its clock.
  explicit CPlayerStream(const void* group = nullptr, const GroupClock* group_clock = nullptr);
  ~CPlayerStream() override;

  // Set-up (stream_player.cpp)
  int OpenStream(uint32_t video_queue_bytes, uint32_t draw_option);
  int CloseStream();
  void Close() override { CloseStream(); }
  int ResetStream();
  int SetStreamMode(uint32_t mode);
  int SetStreamAttr(Bytes block);
  int SetPlayBuffer(uint32_t bytes);
  int GetSourceBufferRemain(uint32_t* bytes) const;
  int GetPlayStamp(uint64_t* stamp) const;
  int StartPlayRecord(const void* path, uint32_t path_kind);
  int StopPlayRecord();
  int GetPlayRecordStatus() const;

  // Input (stream_input.cpp)
  int InputFrameData(FrameType type, uint64_t stamp, Bytes payload);
  int InputStreamData(Bytes bytes);
  // The API code for a code of the framed stream.
  static FrameType MapParsedType(FrameType parsed);

  // Live pacing (stream_pacing.cpp)
  int SetDelayTime(uint32_t min_ms, uint32_t max_ms);

  // Temporary-file mode (stream_temp_file.cpp)
  int GetVideoFrameNum(uint32_t* count) const;
  uint32_t GetVideoFrameMaxSecond() const { return store_.GetRemainingSeconds(); }
  int GetPlayTime(uint32_t* seconds) override;
  int SetPlayTime(uint32_t ms) override;
  int SeekIFramStamp(uint64_t stamp);
  int PlayOneFrameData(bool backward, bool i_frames_only);
  void OnGroupClockMoved();

 private:
  static constexpr uint32_t kQueueFrames = 1000;
  static constexpr uint64_t kNoStamp = std::numeric_limits<uint64_t>::max();

  struct alignas(uint64_t) Delays {  // one word, so that it is atomic without a lock
    uint32_t min_ms;
    uint32_t max_ms;
  };

  // True when that changed anything.
  bool ApplyVideoSetup(const VideoSetup& setup) REQUIRES(play_lock_);
  void Reset() REQUIRES(control_lock_, play_lock_);

  // Queues and records a frame that comes from the host or back from the temporary file.
  int RouteFrame(FrameType type, uint64_t stamp, Bytes payload, bool from_host);
  int InputVideoFrame(FrameType type, uint64_t stamp, Bytes payload);
  int InputAudioFrame(FrameType type, uint64_t stamp, Bytes payload);
  void GrowVideoQueue(size_t frame_bytes);
  void DrainParsedFrames() REQUIRES(control_lock_);

  uint32_t PlayStep() override REQUIRES(play_lock_);
  uint32_t JitterStep() REQUIRES(play_lock_);
  uint32_t DirectStep() REQUIRES(play_lock_);
  // True when it dropped what lay too far behind the input, of which `queued_ms` is queued.
  bool CatchUp(const Delays& delays, const StampSteps::Known& steps, uint32_t queued_ms) REQUIRES(play_lock_);
  void DropSoundBefore(uint64_t stamp);
  // After a leap: the milliseconds until it may be shown, or 0 when it is to be shown now.
  uint32_t AwaitBacklog() REQUIRES(play_lock_);
  // Milliseconds from the picture on screen to the one stamped `next`.
  uint32_t IntervalTo(uint64_t next, const StampSteps::Known& steps) const;
  // Milliseconds of video queued.
  uint32_t QueuedMs(const StampSteps::Known& steps) const;
  // Not during a pause, when only the decode thread's drop keeps the queue within bounds.
  bool HoldsDecoding() const override { return leap_pending_ && !clock_.IsPaused(); }
  void ForgetLeap() REQUIRES(play_lock_);
  bool RefreshesWindow() const override { return true; }
  bool IsQueueOverflow(bool strict) const override;

  uint32_t TempFileStep() REQUIRES(play_lock_);
  uint32_t ReleaseSoundOnly() REQUIRES(play_lock_);
  void Refill() REQUIRES(play_lock_);
  void TurnAround() REQUIRES(play_lock_);
  bool StepBackFrame();
  // The type of the frame that was read back.
  std::optional<FrameType> PlayIndexedFrame() REQUIRES(play_lock_);
  bool JumpToEntry(std::optional<size_t> number, bool replays_shown = false) REQUIRES(play_lock_);
  int SeekStamp(uint64_t stamp, bool i_frame) REQUIRES(play_lock_);
  bool IsDueInGroup(uint64_t stamp);
  bool HasSource() const override { return store_.IsOpen(); }
  bool QueueNextFrame() override REQUIRES(play_lock_);
  bool JumpToIFrame(IFrameSearch which) override REQUIRES(play_lock_);

  const GroupClock* const group_clock_;
  std::atomic<uint64_t> awaited_stamp_ = kNoStamp;  // what the play thread waits for the group's clock to release

  std::atomic<uint8_t> mode_ = ZOVORURE_STREAM_DIRECT;
  const bool delay_control_;
  std::atomic<Delays> delays_;
  StampSteps steps_;

  bool open_ GUARDED_BY(control_lock_) = false;
  std::unique_ptr<CParseData> parser_ GUARDED_BY(control_lock_);
  std::atomic<bool> input_waits_for_i_frame_ = true;
  std::atomic<bool> i_frame_received_ = false;  // ever, as a whole frame
  std::atomic<uint64_t> last_video_stamp_ = 0;  // user data has no stamp of its own and borrows this one

  // What live play waits for before it shows the next picture.
  enum class Buffering : uint8_t {
    kNot,
    kMinDelay,  // the minimum delay queued, and a picture
    kPicture,   // only a picture from the decoder, which lags behind its input
  };
  Buffering buffering_ GUARDED_BY(play_lock_) = Buffering::kMinDelay;
  bool ran_dry_ GUARDED_BY(play_lock_) = false;     // all video was played before more came
  bool leaves_out_ GUARDED_BY(play_lock_) = false;  // play leaves frames out, until the next picture of normal play
  std::atomic<bool> leap_pending_ = false;          // frames were dropped, and the backlog may not be in yet
  uint32_t leap_tick_ GUARDED_BY(play_lock_) = 0;   // since when the input has been watched
  int64_t leap_arrived_ms_ GUARDED_BY(play_lock_) = 0;
  bool shows_leap_at_once_ GUARDED_BY(play_lock_) = false;  // the picture that play leapt to
  std::atomic<uint64_t> came_after_dry_ = 0;  // stamp of the first video frame that came after all video was played
  // After a dropout: the pictures up to this stamp are shown at once.
  std::optional<uint64_t> catches_up_to_ GUARDED_BY(play_lock_);
  bool reading_backward_ GUARDED_BY(play_lock_) = false;
  uint64_t last_released_stamp_ GUARDED_BY(play_lock_) = 0;  // paces sound that has no picture yet
  std::vector<uint8_t> read_buffer_ GUARDED_BY(play_lock_);

  TempFrameStore store_;
  StreamRecorder recorder_{false};  // allowed while the stream is open
};

}  // namespace davoravevor
