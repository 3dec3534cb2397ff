// The window, snapshots and the host's callbacks.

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
