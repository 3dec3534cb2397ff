// The play thread and the controls that pace it.

#include "player/base_player.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "foundation/guarded.h"
#include "foundation/tick.h"

namespace davoravevor {
namespace {

constexpr uint32_t kWaitingPictures = 2;
constexpr uint32_t kRefreshIntervalMs = 500;
constexpr uint32_t kRetryAfterFailureMs = 100;

}  // namespace

CBasePlayer::CBasePlayer(const void* handle)
    : handle_(handle ? handle : this), pictures_(kWaitingPictures), last_draw_tick_(GetTickCount()) {
  play_lock_.SetAfterRelease(PresentReleased, this);
}

CBasePlayer::~CBasePlayer() {
  StopThreads();
  CloseDecoder();
}

void CBasePlayer::StartThreads() {
  threads_running_ = true;
  play_thread_.StartThread([](void* self) { return static_cast<CBasePlayer*>(self)->PlayThreadProc(); }, this);
  decode_thread_.StartThread([](void* self) { return static_cast<CBasePlayer*>(self)->DecodeThreadProc(); }, this);
}

void CBasePlayer::StopThreads() {
  threads_running_ = false;
  play_thread_.StopThread();
  decode_thread_.StopThread();
  EndPresenting();
  if (sound_update_deferred_.exchange(false)) UpdateSound();  // what the play thread was left to do
}

uint32_t CBasePlayer::PlayThreadProc() {
  while (play_thread_.WaitForWork(Barrier([this] { return PlayTurn(); }, kRetryAfterFailureMs))) continue;
  return 0;
}

uint32_t CBasePlayer::PlayTurn() {
  if (sound_update_deferred_.exchange(false)) UpdateSound();
  uint32_t wait_ms = kInfinite;
  {
    const PlayLock::Guard guard(play_lock_);
    if (running_) wait_ms = clock_.IsPaused() ? ShowOwedPicture() : PlayStep();
    wait_ms = std::min(wait_ms, RefreshPending());
  }
  AfterPlayStep();
  return wait_ms;
}

uint32_t CBasePlayer::ShowOwedPicture() {
  if (owes_picture_ && !DisplayNextPicture() && IsVideoDry() && QueueNextFrame()) return 0;
  return kInfinite;
}

std::optional<uint64_t> CBasePlayer::PeekNextStamp() const {
  const std::optional<uint64_t> stamp = pictures_.PeekNextStamp();
  return !stamp && PacesUndecodedFrames() ? video_queue_.PeekHeadStamp() : stamp;
}

std::optional<uint32_t> CBasePlayer::GetFrameInterval() const {
  const std::optional<uint64_t> next = PeekNextStamp();
  return next ? std::optional(clock_.CalcFrameInterval(play_position_, *next)) : std::nullopt;
}

uint32_t CBasePlayer::DisplayWhenDue(uint32_t interval_ms) {
  uint32_t wait_ms = 0;
  if (clock_.IsTimeToPlay(interval_ms, &wait_ms) && !LeaveOutLatePicture(interval_ms)) DisplayNextPicture();
  return wait_ms;
}

bool CBasePlayer::LeaveOutLatePicture(uint32_t interval_ms) {
  if (draw_cost_.Ms() <= interval_ms || clock_.GetLateness() < interval_ms) return false;
  // The picture that is to be shown in its place is on its way: decoding takes less than a picture's time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(interval_ms);
  const auto more_to_come = [this] { return video_queue_.GetFrameNum() > 0 || decoding_; };
  while (pictures_.GetCount() < 2 && more_to_come() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (pictures_.GetCount() < 2) return false;
  const std::optional<uint64_t> stamp = pictures_.PeekNextStamp();
  pictures_.Pop();
  decode_thread_.Wake();
  OnPictureShown(*stamp);  // play has passed it, and its sound is heard
  return true;
}

bool CBasePlayer::DisplayNextPicture() {
  if (const std::optional<uint64_t> stamp = pictures_.PeekNextStamp()) {
    pictures_.Pop();
    decode_thread_.Wake();
    OnPictureShown(*stamp);  // first, so that the display callback finds the position of its picture
    if (PictureRef picture = pictures_.Front()) {
      const bool hand = IsHandedWhenShown(*picture, *stamp);
      presented_.Add({std::move(picture), hand, *stamp});
    }
    return true;
  }
  const std::optional<FrameHeader> frame = PacesUndecodedFrames() ? video_queue_.ReadFrame() : std::nullopt;
  if (frame && IsVideoFrame(frame->type)) OnPictureShown(frame->stamp);
  return frame.has_value();
}

void CBasePlayer::OnPictureShown(uint64_t stamp) {
  play_position_ = stamp;
  read_ahead_.OnShown(stamp);
  owes_picture_ = false;
  last_draw_tick_ = GetTickCount();
  refresh_pending_ = false;
  KeepAudioInStep(stamp);
}

int CBasePlayer::FlashWnd(bool force) {
  if (!has_video_decoder_) return ZOVORURE_ERROR;
  if (force) refresh_pending_ = true;
  // While the play thread runs, it draws: a drawing callback then never runs inside the host's call, which may hold a
  // lock that the callback takes.
  if (!threads_running_ && !InCallback()) {
    const PlayLock::Guard guard(play_lock_);
    RefreshPending();
  }
  play_thread_.Wake();
  return ZOVORURE_OK;
}

// Redraws when that is wanted and the last draw is long enough ago. Gives the milliseconds until it may be next.
uint32_t CBasePlayer::RefreshPending() {
  if (!refresh_pending_ && !(RefreshesWindow() && pictures_.Front())) return kInfinite;
  const uint32_t since_draw = GetTickCount() - last_draw_tick_;
  if (since_draw < kRefreshIntervalMs) return kRefreshIntervalMs - since_draw;
  Refresh();
  return kRefreshIntervalMs;
}

void CBasePlayer::Refresh() {
  refresh_pending_ = false;
  if (decoder_presents_) {
    CAutoLock guard(&video_decoder_lock_);
    if (video_decoder_) video_decoder_->Refresh();
  } else if (PictureRef picture = pictures_.Front()) {
    presented_.Add({std::move(picture)});
  }
  last_draw_tick_ = GetTickCount();
}

void CBasePlayer::PresentReleased(void* player) {
  CBasePlayer& self = *static_cast<CBasePlayer*>(player);
  self.presented_.Drain([&self](const PresentQueue::Entry& entry) {
    Barrier(
        [&] {
          self.Present(entry);
          return 0;
        },
        0);
  });
}

int CBasePlayer::Pause(bool pause) {
  clock_.Pause(pause);
  if (!InCallback()) const PlayLock::Guard turn_in_progress_has_ended(play_lock_);
  wave_out_.SetMute(pause);
  play_thread_.Wake();
  return ZOVORURE_OK;
}

int CBasePlayer::SetPlayRate(int32_t rate) {
  if (clock_.IsPaused()) wave_out_.SetMute(false);
  clock_.SetPlayRate(rate);
  play_thread_.Wake();
  sound_wanted_ = sound_on_ && rate == 0;
  UpdateSound();
  return ZOVORURE_OK;
}

int CBasePlayer::SetPlayIFrame(bool on) {
  i_frames_only_ = on;
  decode_thread_.Wake();
  play_thread_.Wake();  // which may wait for an I-frame far ahead, and has to go back to the picture on screen
  return ZOVORURE_OK;
}

int CBasePlayer::SetPlayBackIFrame(bool on) {
  clock_.SetBackward(on);
  play_thread_.Wake();
  return ZOVORURE_OK;
}

int CBasePlayer::SetDecodeVideo(bool on) {
  if (decode_video_ == on) return ZOVORURE_OK;
  decode_switch_changed_ = true;
  decode_video_ = on;
  decode_thread_.Wake();
  play_thread_.Wake();
  return ZOVORURE_OK;
}

}  // namespace davoravevor
