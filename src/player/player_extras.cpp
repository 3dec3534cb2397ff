// Operations of the players that no export reaches.

#include "player/base_player.h"
#include "player/file_player.h"

namespace davoravevor {

std::optional<uint32_t> CBasePlayer::GetFrameIntervalEx() const {
  const std::optional<uint64_t> next = PeekNextStamp();
  return next ? std::optional(clock_.CalcFrameIntervalEx(play_position_, *next)) : std::nullopt;
}

// Decodes and draws on the calling thread, for a player whose decode thread doesn't run.
bool CBasePlayer::DecodeAndDrawFrame() {
  constexpr int kSkipThreshold = 800;
  CAutoLock guard(&video_decoder_lock_);
  while (const std::optional<FrameHeader> frame = video_queue_.ReadFrame(&decode_buffer_)) {
    if (IsUserData(frame->type)) {
      DeliverUserData(*frame);
    } else if (IsVideoFrame(frame->type) &&
               DecodeFrame(*frame, kSkipThreshold, {decode_buffer_.data(), frame->length})) {
      OnPictureShown(video_decoder_->GetPictureStamp());
      video_decoder_->DrawFrame(&display_);
      return true;
    }
  }
  return false;
}

bool CPlayerFile::GetFileTimes(uint64_t* begin, uint64_t* end) const {
  *begin = info_.u64FileBegPts;
  *end = info_.u64FileEndPts;
  return has_reader_;
}

// PlayStep's twin for playing a file backward, by its I-frames.
uint32_t CPlayerFile::PlayStepBackward() {
  if (video_queue_.GetFrameNum() == 0) ReadPrevIFrame();
  if (const std::optional<uint32_t> interval = GetFrameIntervalEx()) return DisplayWhenDue(*interval);
  NotifyEnd(kReachedBegin);
  return kInfinite;
}

void CPlayerFile::SetOption1(uint32_t value) {
  option1_ = value;
}

void CPlayerFile::SetOption2(uint64_t value) {
  option2_ = value;
}

}  // namespace davoravevor
