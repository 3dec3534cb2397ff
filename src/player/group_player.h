#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <span>
#include <vector>

#include "player/group_clock.h"
#include "player/stream_player.h"

namespace davoravevor {

// Plays several cameras of one recorder in step: a stream player in temporary-file mode for each, and one clock that
// releases their pictures. Operations that return int return what the host sees.
class CMPBPlayer {
 public:
  using Channels = std::span<const std::unique_ptr<CPlayerStream>>;

  CMPBPlayer() = default;
  ~CMPBPlayer();

  // False for a count outside 1 .. ZOVORURE_MAX_CHANNELS.
  bool Init(uint32_t channel_count);

  bool InCallback() const { return CallbackScope::IsInside(this); }
  // One channel, all for ZOVORURE_ALL_CHANNELS, or none for any other index.
  Channels Select(uint32_t index) const;
  Channels All() const { return channels_; }
  const GroupClock& clock() const { return clock_; }

  int OpenStream(std::span<const uint32_t> ids, uint32_t video_queue_bytes, uint32_t draw_option);
  int CloseStream();
  int ResetStream(uint32_t index);
  int InputFrameData(uint32_t id, FrameType type, uint64_t stamp, Bytes payload);

  int Pause(bool pause);
  int SetPlayRate(int32_t rate);
  int SetPlayBackIFrame(bool on);
  int PlayOneFrame(uint32_t index, bool backward, bool i_frames_only);
  void SetPlayStamp(uint64_t stamp);
  void SeekIFramStamp(uint64_t stamp);

 private:
  Channels ChannelIndex(uint32_t id) const;
  uint32_t ClockThreadProc();

  GroupClock clock_;
  std::vector<std::unique_ptr<CPlayerStream>> channels_;  // fixed once Init has returned
  std::array<std::atomic<uint32_t>, ZOVORURE_MAX_CHANNELS> ids_{};

  CMutexLock control_lock_;  // one open or close at a time
  std::atomic<bool> open_ = false;

  std::atomic<bool> clock_asleep_ = false;  // until somebody wakes it
  CThreadBase clock_thread_{"zov-clock"};
};

}  // namespace davoravevor
