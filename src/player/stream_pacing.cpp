// When the pictures of a live stream are shown.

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
  const std::optional<uint32_t> span = video_queue_.GetFrameSpan();
  const std::optional<uint32_t> interval = GetFrameInterval();
  if (std::exchange(ran_dry_, false) || (!interval && span)) buffering_ = true;
  if (buffering_) {
    buffering_ = !interval || !span || *span < delays.min_ms;
    wave_out_.SetMute(buffering_);
    if (buffering_) return kInfinite;
    clock_.ResetPlayTick();
  }
  clock_.MarkOverDelay(span >= delays.max_ms);
  return interval ? DisplayWhenDue(*interval) : kInfinite;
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
