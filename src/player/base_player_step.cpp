// What steps and seeks have in common: they return with their own picture on screen.

#include <chrono>
#include <utility>

#include "player/base_player.h"

namespace davoravevor {
namespace {

constexpr std::chrono::seconds kLongestWaitForPicture{3};

}  // namespace

int CBasePlayer::OneByOne() {
  if (InCallback()) return ZOVORURE_ERROR;
  Pause(true);
  const PlayLock::Guard guard(play_lock_);
  ShowFollowingPicture();
  return ZOVORURE_OK;
}

void CBasePlayer::DropQueued(bool replays_shown) {
  CAutoLock guard(&video_decoder_lock_);  // waits out the frame that is being decoded
  ClearFrameQueues();
  DropPictures(replays_shown);
  replayed_up_to_ = replays_shown ? std::optional<uint64_t>(play_position_) : std::nullopt;
  read_ahead_.OnDropped();
  wave_out_.SetSyncStamp(0);  // or earlier sound would count as late
  play_thread_.Wake();
}

void CBasePlayer::DropPictures(bool replays_shown) {
  pictures_.Clear();
  ResetDecoding();
  ForgetHanded(replays_shown);
}

bool CBasePlayer::ShowNextPicture() {
  if (!AwaitPicture()) return false;
  if (!DisplayNextPicture()) owes_picture_ = true;  // it is late; the play thread shows it when it comes
  clock_.ResetPlayTick();
  return true;
}

bool CBasePlayer::ShowFollowingPicture() {
  ResumeFromPictureOnScreen();
  return ShowNextPicture();
}

void CBasePlayer::ResumeFromPictureOnScreen() {
  if (!read_ahead_.HasGaps()) return;
  // Draining for the I-frames alone has left the decoder without the references that the frames after them need.
  if (!read_ahead_.ShownPosition() || !JumpToIFrame(IFrameSearch::kCurrent)) {
    read_ahead_.OnResumed();
    return;
  }
  // The picture on screen stood for as long as I-frame play gave it. The next comes a picture's time from now, and
  // play doesn't race through those in between to make up for that time.
  clock_.ResetPlayTick();
}

// True when a picture is waiting or, should the time run out, may still come.
bool CBasePlayer::AwaitPicture() {
  if (!running_) return false;
  // The pictures that come meanwhile reach the host as they are shown, on this thread, which holds what a host took
  // around the step.
  awaiting_picture_ = true;
  const struct Awaited {
    std::atomic<bool>& flag;
    ~Awaited() { flag = false; }
  } awaited{awaiting_picture_};
  const auto deadline = std::chrono::steady_clock::now() + kLongestWaitForPicture;
  bool drained = false;
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::unique_lock lock(progress_mutex_);
      progress_.wait_until(lock, deadline, [this] { return PeekNextStamp() || IsVideoDry() || decode_thread_held_; });
    }
    if (PeekNextStamp()) break;
    // The decode thread's callback may wait for a lock that the caller holds around this step.
    const Beside beside = decode_thread_held_ ? DecodeBesideHeldThread() : Beside::kNotHeld;
    if (beside == Beside::kDecoded) continue;
    if (beside == Beside::kNotHeld && !IsVideoDry()) continue;  // it may still come
    if (QueueNextFrame()) continue;
    if (std::exchange(drained, true) || PacesUndecodedFrames()) return false;
    QueueDrain(play_position_);
  }
  return true;
}

}  // namespace davoravevor
