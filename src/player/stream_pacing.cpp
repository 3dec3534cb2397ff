// When the pictures of a live stream are shown.

#include <algorithm>
#include <cstdint>
#include <utility>

#include "foundation/tick.h"
#include "player/stream_player.h"

namespace davoravevor {

int CPlayerStream::SetDelayTime(uint32_t min_ms, uint32_t max_ms) {
  constexpr uint32_t kShortestDelayMs = 100;
  constexpr uint32_t kLongestDelayMs = 60000;
  if (!delay_control_) return ZOVORURE_OK;
  if (min_ms < kShortestDelayMs || max_ms > kLongestDelayMs || max_ms <= min_ms) return ZOVORURE_NOT_DONE;
  delays_ = Delays{min_ms, max_ms};
  play_thread_.Wake();
  return ZOVORURE_OK;
}

uint32_t CPlayerStream::PlayStep() {
  switch (mode_) {
    case ZOVORURE_STREAM_TEMP_FILE:
      return TempFileStep();
    case ZOVORURE_STREAM_DIRECT:
      return DirectStep();
    default:
      return JitterStep();
  }
}

uint32_t CPlayerStream::DirectStep() {
  return DisplayNextPicture() ? 0 : kInfinite;
}

uint32_t CPlayerStream::JitterStep() {
  // The very first picture is shown at once, so that the window isn't empty while the buffer fills.
  if (!display_.IsInitialized() && !decoder_presents_ && DisplayNextPicture()) return 0;

  // Play that leaves frames out, as I-frame play does, runs dry between the pictures that it shows, and on until the
  // next I-frame after it: no dropout, and no cause to buffer. Its pictures follow their stamps.
  if (i_frames_only_) leaves_out_ = true;
  if (!decode_video_ || IsVideoDry()) {
    ran_dry_ = !leaves_out_;
    if (audio_queue_.GetFrameNum() > 0) wave_out_.SetMute(false);  // sound alone isn't buffered
    return kInfinite;
  }

  const Delays delays = delays_;
  const StampSteps::Known steps = steps_.Steps();
  const uint32_t queued_ms = QueuedMs(steps);
  if (CatchUp(delays, steps, queued_ms) || leap_pending_) return AwaitBacklog();
  // Live play can't run ahead of its input, and what falls too far behind it is left out, so the rate that the host
  // set is kept for other play.
  const std::optional<uint64_t> next = PeekNextStamp();
  const std::optional<uint32_t> interval = next ? std::optional(IntervalTo(*next, steps)) : std::nullopt;
  const bool has_video = video_queue_.GetFrameNum() > 0;
  if (std::exchange(ran_dry_, false)) {
    buffering_ = Buffering::kMinDelay;
    catches_up_to_ = came_after_dry_.load();
  }
  if (!interval && has_video && buffering_ == Buffering::kNot) buffering_ = Buffering::kPicture;
  if (leaves_out_) buffering_ = Buffering::kNot;
  if (buffering_ != Buffering::kNot) {
    // A decoder that lags behind its input has the delay queued, short of what it holds: only after a dropout is the
    // minimum filled again. Else a lag as the input stops would wait for the input to come back. The sound goes on
    // meanwhile, and the pictures catch up with it.
    const bool waits = !interval || (buffering_ == Buffering::kMinDelay && queued_ms < delays.min_ms);
    wave_out_.SetMute(waits && buffering_ == Buffering::kMinDelay);
    if (waits) return kInfinite;
    // A picture that the decoder was late with keeps its time, and those after it make up for the lateness: a
    // decoder or a draw that falls behind for a moment adds nothing to the delay for good.
    if (std::exchange(buffering_, Buffering::kNot) == Buffering::kMinDelay) clock_.ResetPlayTick();
  }
  if (!interval) return kInfinite;
  // Waiting out the time of the frames left out would only add it to the delay again.
  if (std::exchange(shows_leap_at_once_, false)) return DisplayNextPicture() ? 0 : kInfinite;
  // The picture on screen stood through the dropout, and so did those that the decoder held back: waiting out the
  // stamps from them to the first picture after it would add the dropout to the delay for good. Once the minimum delay
  // is queued again, they are shown at once, up to that picture; the sound before them, which kept the delay that play
  // had, goes too.
  if (catches_up_to_) {
    if (!DisplayNextPicture()) return kInfinite;
    if (play_position_ >= *catches_up_to_) catches_up_to_.reset();
    DropSoundBefore(play_position_);
    return 0;
  }
  uint32_t wait_ms = 0;
  if (!clock_.IsTimeToPlay(*interval, &wait_ms)) return wait_ms;
  if (LeaveOutLatePicture(*interval)) return 0;
  DisplayNextPicture();
  if (!i_frames_only_) leaves_out_ = false;
  return 0;
}

uint32_t CPlayerStream::IntervalTo(uint64_t next, const StampSteps::Known& steps) const {
  const uint64_t on_screen = play_position_;
  const std::optional<int64_t> across = on_screen == 0 ? std::nullopt : steps.Across(on_screen, next);
  if (!across) return PlayClock::CalcNormalInterval(on_screen, next);
  return static_cast<uint32_t>(std::clamp<int64_t>(*across, 0, UINT32_MAX));
}

uint32_t CPlayerStream::QueuedMs(const StampSteps::Known& steps) const {
  int64_t ms = 0;
  std::optional<uint64_t> newer;
  video_queue_.VisitNewestFirst([&](size_t, const FrameHeader& frame) {
    if (newer) ms += steps.Between(frame.stamp, *newer);
    newer = frame.stamp;
    return true;
  });
  return static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, UINT32_MAX));
}

// Play that has fallen its maximum delay behind its input can't make that up at the pace of the stamps, so it goes on
// at an I-frame further on: the newest that leaves at least the minimum delay queued, unless that leaves the maximum
// or more, and then the oldest that leaves less. When every I-frame leaves the maximum or more, it is the newest. The
// frames before it, the pictures waiting and the sound before it are dropped. A step of the camera's clock counts as a
// frame, so that it is no backlog.
bool CPlayerStream::CatchUp(const Delays& delays, const StampSteps::Known& steps, uint32_t queued_ms) {
  if (queued_ms < delays.max_ms) return false;

  // Only now, since the decode thread holds it while it decodes: it takes nothing from the queue meanwhile.
  CAutoLock guard(&video_decoder_lock_);
  std::optional<uint64_t> newer;
  int64_t behind_ms = 0;
  std::optional<std::pair<size_t, uint64_t>> resume;  // the frames before the I-frame, and its stamp
  video_queue_.VisitNewestFirst([&](size_t place, const FrameHeader& frame) {
    if (newer) behind_ms += steps.Between(frame.stamp, *newer);
    newer = frame.stamp;
    if (!IsIFrame(frame.type)) return true;
    if (behind_ms >= delays.max_ms && resume) return false;
    resume = {place, frame.stamp};
    return behind_ms < delays.min_ms;
  });
  if (!resume || resume->first == 0) return false;

  for (size_t i = 0; i < resume->first; ++i) video_queue_.ReadFrame();
  DropPictures();
  // No picture is on its way to keep the sound in step with.
  wave_out_.SetSyncStamp(0);
  DropSoundBefore(resume->second);
  // A backlog that is still coming in would call for another leap soon: nothing is decoded and shown until it is in.
  leap_pending_ = true;
  leap_tick_ = GetTickCount();
  leap_arrived_ms_ = steps_.ArrivedMs();
  buffering_ = Buffering::kMinDelay;
  wave_out_.SetMute(true);
  return true;
}

// The frame that is heard at `stamp` stays.
void CPlayerStream::DropSoundBefore(uint64_t stamp) {
  size_t before = 0;
  audio_queue_.VisitNewestFirst([&](size_t place, const FrameHeader& frame) {
    before = place;
    return frame.stamp > stamp;
  });
  for (size_t i = 0; i < before; ++i) audio_queue_.ReadFrame();
}

uint32_t CPlayerStream::AwaitBacklog() {
  constexpr uint32_t kWindowMs = 100;  // a few frames' time, over which input at its pace is told from a backlog
  constexpr int64_t kJitterMs = 250;
  const uint32_t now = GetTickCount();
  const uint32_t since_ms = now - leap_tick_;
  if (since_ms < kWindowMs) return kWindowMs - since_ms;
  const int64_t arrived_ms = steps_.ArrivedMs();
  if (arrived_ms - leap_arrived_ms_ > since_ms + kJitterMs) {
    leap_tick_ = now;
    leap_arrived_ms_ = arrived_ms;
    return kWindowMs;
  }
  leap_pending_ = false;
  shows_leap_at_once_ = true;
  catches_up_to_.reset();
  decode_thread_.Wake();
  return 0;
}

void CPlayerStream::ForgetLeap() {
  steps_.Reset();
  leaves_out_ = false;
  shows_leap_at_once_ = false;
  catches_up_to_.reset();
  if (leap_pending_.exchange(false)) decode_thread_.Wake();
}

bool CPlayerStream::IsQueueOverflow(bool strict) const {
  switch (mode_) {
    case ZOVORURE_STREAM_TEMP_FILE:
      return false;
    case ZOVORURE_STREAM_DIRECT:
      return video_queue_.GetFrameNum() > (strict ? 500 : 50);
    default:
      return video_queue_.GetFrameNum() > 0 &&
             QueuedMs(steps_.Steps()) >= delays_.load().max_ms + (strict ? 20000 : 10000);
  }
}

}  // namespace davoravevor
