// The window, snapshots and the host's callbacks.

#include <algorithm>

#include "player/base_player.h"
#include "player/base_player_thunk.h"

namespace davoravevor {

int CBasePlayer::SetPlayWnd(HWND window) {
  window_ = window;
  display_.SetHwnd(window);
  return ZOVORURE_OK;
}

int CBasePlayer::SetPlayWndEx(HWND window, const ZOVORURE_Rect* area, uint32_t reserved) {
  window_ = window;
  display_.SetHwndEx(window, area, reserved);
  return ZOVORURE_OK;
}

int CBasePlayer::AdjustedWndRect() {
  display_.AdjustedWnd();
  return ZOVORURE_OK;
}

int CBasePlayer::SetColorParams(int32_t contrast, int32_t brightness, int32_t saturation, int32_t hue, uint32_t reset) {
  return display_.SetColorParams(contrast, brightness, saturation, hue, reset);
}

int CBasePlayer::GetColorParams(int32_t* contrast, int32_t* brightness, int32_t* saturation, int32_t* hue) {
  return display_.GetColorParams(contrast, brightness, saturation, hue);
}

int CBasePlayer::SetMirrorMode(uint32_t mode) {
  return display_.SetMirrorMode(mode);
}

int CBasePlayer::SetZoom(uint32_t percent, uint32_t x, uint32_t y) {
  return display_.SetZoom(percent, x, y);
}

int CBasePlayer::SetOffsetStart(uint32_t on, uint64_t point) {
  return display_.SetOffsetStart(on, point);
}

int CBasePlayer::SetOffsetEnd(uint64_t point) {
  return display_.SetOffsetEnd(point);
}

int CBasePlayer::ShowOSDText(uint32_t index, const char* text, uint32_t x, uint32_t y, uint32_t anchor,
                             uint32_t color) {
  if (!text) return ZOVORURE_ERROR;
  if (!decoder_presents_) {
    display_.SetOSDText(index, text, x, y, anchor, color);
    return ZOVORURE_OK;
  }
  if (InCallback()) return ZOVORURE_ERROR;
  CAutoLock guard(&video_decoder_lock_);
  if (video_decoder_) video_decoder_->ShowOSDText(index, text, x, y, anchor, color);
  return ZOVORURE_OK;
}

template <typename SavePicture, typename SaveFromDecoder>
int CBasePlayer::Capture(const char* path, SavePicture save_picture, SaveFromDecoder save_from_decoder) {
  if (!path) return ZOVORURE_ERROR;
  if (const auto picture = pictures_.Front(); picture && (*picture.*save_picture)(path)) return ZOVORURE_OK;
  if (!decoder_presents_ || InCallback()) return ZOVORURE_ERROR;
  CAutoLock guard(&video_decoder_lock_);
  return video_decoder_ && (*video_decoder_.*save_from_decoder)(path) ? ZOVORURE_OK : ZOVORURE_ERROR;
}

int CBasePlayer::CaptureBMP(const char* path) {
  return Capture(path, &CVideoDecodeData::SaveBMP, &CVDEC::CaptureBMP);
}

int CBasePlayer::CaptureJPEG(const char* path) {
  return Capture(path, &CVideoDecodeData::SaveJPEG, &CVDEC::CaptureJPEG);
}

int CBasePlayer::SetDecCallBack(void* user, DecCallBack function) {
  on_picture_.Set(user, function, !InCallback());
  return ZOVORURE_OK;
}

void CBasePlayer::OnDecoded(uint8_t*, uint32_t, uint8_t*, uint8_t*, uint32_t, uint32_t, uint32_t, uint64_t stamp,
                            uint32_t, void* player) {
  CBasePlayer& self = *static_cast<CBasePlayer*>(player);
  CAutoLock guard(&self.video_decoder_lock_);  // which the decode thread holds already
  if (!self.IsToHandNow(stamp)) return;
  self.handed_up_to_ = stamp;
  self.hand_now_ = true;
}

void CBasePlayer::OnSized(uint32_t width, uint32_t height, void* player) {
  CBasePlayer& self = *static_cast<CBasePlayer*>(player);
  CAutoLock guard(&self.video_decoder_lock_);  // which the decode thread holds already
  self.size_due_ = Size{static_cast<int>(width), static_cast<int>(height)};
}

// The size and the picture go to the host with the decoder lock let go of, and a picture to be shown is queued only
// after that, so that the host has it before it is shown. Meanwhile the picture is the decode thread's own, and stays
// whole.
bool CBasePlayer::CallBackDecoded(CAutoLock& guard, uint64_t stamp, bool shown) {
  const std::optional<Size> size = std::exchange(size_due_, std::nullopt);
  const bool hand = std::exchange(hand_now_, false);
  if (!size && !hand) return false;
  const bool holds = shown && video_decoder_;
  if (holds) video_decoder_->TakePicture(&handing_);
  BeginHostCalls(holds, stamp);
  guard.Unlock();

  if (size) Thunk<&CBasePlayer::on_size_, SizeCallBack>::Call(size->width, size->height, this);
  if (const YuvView planes = handing_.GetPlanes(); holds && hand && planes.y) HandPicture(planes, stamp);
  EndHostCalls();
  CAutoLock again(&video_decoder_lock_);
  const Held held = *std::exchange(held_, std::nullopt);
  decode_thread_held_ = false;
  if (!holds) return true;
  if (decode_generation_ == held.generation && !held.taken) {
    QueueForShowing(stamp, held.later, &handing_);
  } else {
    handing_.Release();  // a step has queued it, or decoding was reset meanwhile and it belongs to what was dropped
  }
  return true;
}

void CBasePlayer::BeginHostCalls(bool shows, uint64_t stamp) {
  held_ = Held{shows, stamp, decode_generation_, std::exchange(hand_when_shown_, false)};
  decode_thread_held_ = true;
  {
    const std::lock_guard lock(late_mutex_);
    in_host_calls_ = true;
  }
  const std::lock_guard lock(progress_mutex_);
  progress_.notify_all();  // a step that waits goes on without this thread
}

void CBasePlayer::EndHostCalls() {
  std::unique_lock lock(late_mutex_);
  while (!late_calls_.empty()) {
    const std::function<void()> call = std::move(late_calls_.front());
    late_calls_.pop_front();
    lock.unlock();
    call();
    lock.lock();
  }
  in_host_calls_ = false;
}

CBasePlayer::Beside CBasePlayer::DecodeBesideHeldThread() {
  CAutoLock guard(&video_decoder_lock_);
  if (!held_) return Beside::kNotHeld;
  if (held_->shows && !held_->taken && held_->generation == decode_generation_) {
    // The next picture to be shown. The host reads it meanwhile, and the queue gets a picture of its own.
    CVideoDecodeData copy;
    if (const AVFrame* frame = handing_.GetAVFrame()) {
      copy.SetFrameAVFrame(*frame);
    } else if (const Hi265Output* output = handing_.GetHi265Output()) {
      copy.SetFrameHi265(*output);
    } else if (const HisPicture* picture = handing_.GetHisPicture()) {
      copy.SetFrameHis(*picture);
    }
    held_->taken = true;
    QueueForShowing(held_->stamp, held_->later, &copy);
    return Beside::kDecoded;
  }
  return DecodeHead(guard, true) ? Beside::kDecoded : Beside::kNothingToDecode;
}

bool CBasePlayer::IsToHandNow(uint64_t stamp) {
  hand_when_shown_ = false;
  // Decoded once more only to go on from the picture on screen: it was handed over before it was shown.
  if (replayed_up_to_ && stamp <= *replayed_up_to_) return false;
  if (replays_handed_) {
    if (handed_up_to_ && stamp <= *handed_up_to_) return false;
    replays_handed_ = false;
  }
  // A host that takes longer over a picture than the pictures last gets them as they are shown, so that play may leave
  // out those that it can't take.
  const uint32_t interval_ms = PlayClock::CalcNormalInterval(std::exchange(last_decoded_stamp_, stamp), stamp);
  hand_when_shown_ = i_frames_only_ || clock_.IsFastPlay() || MayGoBack() || awaiting_picture_ ||
                     !shown_later_.IsEmpty() || presented_.HasHandsDue() || hand_cost_.Ms() > interval_ms;
  return !hand_when_shown_;
}

// Before the picture is queued, so that the play thread finds it when it shows it.
void CBasePlayer::QueueForShowing(uint64_t stamp, bool later, CVideoDecodeData* picture) {
  if (later) {
    shown_later_.Add(stamp);
    has_shown_later_ = true;
  }
  const bool queued = picture ? pictures_.Push(picture, stamp) : video_decoder_->PushPicture(&pictures_);
  if (!queued && later) shown_later_.RemoveLatest();
}

// Under the video decoder lock, as on the decode thread, so that a picture handed over later on either thread counts
// this one as on its way.
bool CBasePlayer::IsHandedWhenShown(const CVideoDecodeData& picture, uint64_t stamp) {
  if (!has_shown_later_) return false;
  CAutoLock guard(&video_decoder_lock_);
  if (!shown_later_.Take(stamp)) return false;
  has_shown_later_ = !shown_later_.IsEmpty();
  if (!picture.GetPlanes().y) return false;  // presented by a device
  handed_up_to_ = stamp;
  presented_.ReserveHand();
  return true;
}

void CBasePlayer::Present(const PresentQueue::Entry& entry) {
  const uint32_t start = GetTickCount();
  if (entry.hand) {
    // After the callback that the decode thread is in, which may wait for a lock that this thread's caller holds.
    const auto hand = [this, picture = entry.picture, stamp = entry.stamp] {
      HandPicture(picture->GetPlanes(), stamp);
    };
    if (!LeaveToDecodeThread(hand)) hand();
  }
  entry.picture->DrawFrame(&display_);
  draw_cost_.Add(GetTickCount() - start);
}

void CBasePlayer::HandPicture(const YuvView& planes, uint64_t stamp) {
  const uint32_t start = GetTickCount();
  // The planes aren't const only so that a host's callback with plain pointers fits; it doesn't write them.
  Thunk<&CBasePlayer::on_picture_, DecCallBack>::Call(
      const_cast<uint8_t*>(planes.y), planes.y_stride, const_cast<uint8_t*>(planes.u), const_cast<uint8_t*>(planes.v),
      planes.uv_stride, planes.size.width, planes.size.height, stamp, 0, this);
  hand_cost_.Add(GetTickCount() - start);
}

// The waiting pictures are dropped. Unless decoding goes over the pictures up to the one on screen once more, the next
// pictures are new to the host, also where it has had them before.
void CBasePlayer::ForgetHanded(bool replays_shown) {
  ++decode_generation_;
  replays_handed_ = replays_shown;
  if (!replays_shown) handed_up_to_.reset();
  hand_when_shown_ = false;
  shown_later_.Clear();
  has_shown_later_ = false;
}

void CBasePlayer::ShownLater::Add(uint64_t stamp) {
  if (count_ == stamps_.size()) Take(stamps_[0]);
  stamps_[count_++] = stamp;
}

bool CBasePlayer::ShownLater::Take(uint64_t stamp) {
  const auto end = stamps_.begin() + count_;
  const auto found = std::find(stamps_.begin(), end, stamp);
  if (found == end) return false;
  count_ = std::copy(found + 1, end, stamps_.begin()) - stamps_.begin();
  return true;
}

int CBasePlayer::SetSizeCallBack(void* user, SizeCallBack function) {
  on_size_.Set(user, function, !InCallback());
  return ZOVORURE_OK;
}

int CBasePlayer::SetUsrDataBack(void* user, UsrDataCallBack function) {
  on_user_data_.Set(user, function, !InCallback());
  return ZOVORURE_OK;
}

int CBasePlayer::SetAudioDecDataCallBack(void* user, AudioDecDataCallBack function) {
  on_audio_.Set(user, function, !InCallback());
  return ZOVORURE_OK;
}

int CBasePlayer::SetDisplayCallBack(void* user, DisplayCallBack function) {
  on_display_.Set(user, function, !InCallback());
  display_.SetDisplayCB(this, function ? DisplayCallBackThunk : nullptr);
  return ZOVORURE_OK;
}

void CBasePlayer::DisplayCallBackThunk(uint32_t, HWND window, uint32_t width, uint32_t height, uint64_t stamp,
                                       uint32_t picture_width, uint32_t picture_height, uint32_t, void* player) {
  Thunk<&CBasePlayer::on_display_, DisplayCallBack>::Call(window, width, height, stamp, picture_width, picture_height,
                                                          player);
}

int CBasePlayer::SetDecCBEx(void* user, DecCBExCallBack function) {
  on_display_input_.Set(user, function, !InCallback());
  display_.SetDecCB(this, function ? Thunk<&CBasePlayer::on_display_input_, DecCBExCallBack>::Call : nullptr);
  return ZOVORURE_OK;
}

}  // namespace davoravevor
