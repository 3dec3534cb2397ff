// When the pictures of a live stream are shown.

#include <algorithm>
#include <utility>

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

  if (!decode_video_ || IsVideoDry()) {
    ran_dry_ = true;
    if (audio_queue_.GetFrameNum() > 0) wave_out_.SetMute(false);  // sound alone isn't buffered
    return kInfinite;
  }

  const Delays delays = delays_;
  if (CatchUp(delays)) caught_up_ = true;
  const std::optional<uint32_t> span = video_queue_.GetFrameSpan();
  // Live play can't run ahead of its input, and what falls too far behind it is left out, so the rate that the host
  // set is kept for other play.
  const std::optional<uint64_t> next = PeekNextStamp();
  const std::optional<uint32_t> interval =
      next ? std::optional(PlayClock::CalcNormalInterval(play_position_, *next)) : std::nullopt;
  if (std::exchange(ran_dry_, false) || caught_up_ || (!interval && span)) buffering_ = true;
  if (buffering_) {
    buffering_ = !interval || !span || *span < delays.min_ms;
    wave_out_.SetMute(buffering_);
    if (buffering_) return kInfinite;
    clock_.ResetPlayTick();
    // Waiting out the time of the frames left out would only add it to the delay again.
    if (std::exchange(caught_up_, false)) return DisplayNextPicture() ? 0 : kInfinite;
  }
  return interval ? DisplayWhenDue(*interval) : kInfinite;
}

// Play that has fallen its maximum delay behind its input can't make that up at the pace of the stamps, so it goes on
// at an I-frame further on: the newest that leaves at least the minimum delay queued, unless that leaves the maximum
// or more, and then the oldest that leaves less. When every I-frame leaves the maximum or more, it is the newest. The
// frames before it, the pictures waiting and the sound before it are dropped, and its picture is shown as soon as the
// minimum delay is queued.
bool CPlayerStream::CatchUp(const Delays& delays) {
  const std::optional<uint32_t> span = video_queue_.GetFrameSpan();
  // A span that runs backward is that of a clock that was set, and says nothing of the delay. Until the picture that
  // play went on at is shown, the picture on screen says nothing of it either.
  if (!span || *span == CFrameBuffer::kBackwardSpan || caught_up_) return false;

  // The delay counts from the picture on screen, since those on their way to the screen are no longer queued.
  uint64_t delay_ms = *span;
  video_queue_.VisitNewestFirst([&](size_t, const FrameHeader& frame) {
    if (play_position_ != 0 && frame.stamp > play_position_) {
      delay_ms = std::max(delay_ms, (frame.stamp - play_position_) / 1000);
    }
    return false;
  });
  if (delay_ms < delays.max_ms) return false;

  // Only now, since the decode thread holds it while it decodes: it takes nothing from the queue meanwhile.
  CAutoLock guard(&video_decoder_lock_);
  std::optional<uint64_t> newest;
  std::optional<std::pair<size_t, uint64_t>> resume;  // the frames before the I-frame, and its stamp
  video_queue_.VisitNewestFirst([&](size_t place, const FrameHeader& frame) {
    if (!newest) newest = frame.stamp;
    if (!IsIFrame(frame.type)) return true;
    const uint64_t behind_ms = frame.stamp < *newest ? (*newest - frame.stamp) / 1000 : 0;
    if (behind_ms >= delays.max_ms && resume) return false;
    resume = {place, frame.stamp};
    return behind_ms < delays.min_ms;
  });
  if (!resume || resume->first == 0) return false;

  for (size_t i = 0; i < resume->first; ++i) video_queue_.ReadFrame();
  pictures_.Clear();
  ResetDecoding();
  while (audio_queue_.PeekHeadStamp().value_or(resume->second) < resume->second) audio_queue_.ReadFrame();
  decode_thread_.Wake();
  return true;
}

bool CPlayerStream::IsQueueOverflow(bool strict) const {
  switch (mode_) {
    case ZOVORURE_STREAM_TEMP_FILE:
      return false;
    case ZOVORURE_STREAM_DIRECT:
      return video_queue_.GetFrameNum() > (strict ? 500 : 50);
    default:
      return video_queue_.GetFrameSpan() >= delays_.load().max_ms + (strict ? 20000 : 10000);
  }
}

}  // namespace davoravevor
