// The calls that drive one player through its handle.

#include "foundation/guarded.h"
#include "player/play_handle.h"

using namespace davoravevor;

namespace {

// Guarded, and a line in the log that says whether the handle was of any use.
template <typename Player, typename Body>
int Logged(const char* name, Player* player, Body&& body) {
  Log(kLogTrace, player ? "%s SUC" : "%s FAIL", name);
  return Guarded(player, body);
}

}  // namespace

// Window and display

int ZOVORURE_SetPlayWnd(PlayHandle* handle, HWND window) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.SetPlayWnd(window); });
}

int ZOVORURE_SetPlayWndEx(PlayHandle* handle, HWND window, const ZOVORURE_Rect* area, uint32_t reserved) {
  return Logged(__func__, GetPlayer(handle),
                [&](CBasePlayer& player) { return player.SetPlayWndEx(window, area, reserved); });
}

int ZOVORURE_AdjustedWndRect(PlayHandle* handle) {
  return Logged(__func__, GetPlayer(handle), &CBasePlayer::AdjustedWndRect);
}

int ZOVORURE_SetDecodeVideo(PlayHandle* handle, uint32_t on) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.SetDecodeVideo(on); });
}

int ZOVORURE_SetColorParams(PlayHandle* handle, int32_t contrast, int32_t brightness, int32_t saturation, int32_t hue,
                            uint32_t reset) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) {
    return player.SetColorParams(contrast, brightness, saturation, hue, reset);
  });
}

int ZOVORURE_GetColorParams(PlayHandle* handle, uint32_t* contrast, uint32_t* brightness, uint32_t* saturation,
                            uint32_t* hue) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) {
    return player.GetColorParams(AsSigned(contrast), AsSigned(brightness), AsSigned(saturation), AsSigned(hue));
  });
}

int ZOVORURE_ShowOSDText(PlayHandle* handle, uint32_t index, const char* text, uint32_t x, uint32_t y, uint32_t anchor,
                         uint32_t color) {
  return Guarded(GetPlayer(handle),
                 [&](CBasePlayer& player) { return player.ShowOSDText(index, text, x, y, anchor, color); });
}

int ZOVORURE_SetMirrorMode(PlayHandle* handle, uint32_t mode) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.SetMirrorMode(mode); });
}

int ZOVORURE_SetZoom(PlayHandle* handle, uint32_t percent, uint32_t x, uint32_t y) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.SetZoom(percent, x, y); });
}

int ZOVORURE_SetOffsetStart(PlayHandle* handle, uint32_t on, uint64_t point) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.SetOffsetStart(on, point); });
}

int ZOVORURE_SetOffsetEnd(PlayHandle* handle, uint64_t point) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.SetOffsetEnd(point); });
}

int ZOVORURE_FlashWnd(PlayHandle* handle) {
  return Guarded(GetPlayer(handle), [](CBasePlayer& player) { return player.FlashWnd(true); });
}

// Streams

int ZOVORURE_StreamSetPlayBuffer(PlayHandle* handle, uint32_t bytes) {
  return Guarded(GetStreamPlayer(handle), [&](CPlayerStream& player) { return player.SetPlayBuffer(bytes); });
}

int ZOVORURE_SetStreamMode(PlayHandle* handle, uint32_t mode) {
  return Guarded(GetStreamPlayer(handle), [&](CPlayerStream& player) { return player.SetStreamMode(mode); });
}

int ZOVORURE_SetStreamAttr(PlayHandle* handle, const void* attr, uint32_t length) {
  if (!attr) return ZOVORURE_ERROR;
  return Guarded(GetStreamPlayer(handle),
                 [&](CPlayerStream& player) { return player.SetStreamAttr(ToBytes(attr, length)); });
}

int ZOVORURE_InputStreamData(PlayHandle* handle, const void* bytes, uint32_t length) {
  if (!bytes) return ZOVORURE_ERROR;
  return Guarded(GetStreamPlayer(handle),
                 [&](CPlayerStream& player) { return player.InputStreamData(ToBytes(bytes, length)); });
}

int ZOVORURE_InputFrameData(PlayHandle* handle, const void* data, uint32_t length, uint32_t type, uint64_t stamp) {
  if (!data) return ZOVORURE_ERROR;
  return Guarded(GetStreamPlayer(handle),
                 [&](CPlayerStream& player) { return player.InputFrameData(type, stamp, ToBytes(data, length)); });
}

int ZOVORURE_CloseStream(PlayHandle* handle) {
  return Guarded(GetStreamPlayer(handle), &CPlayerStream::CloseStream);
}

int ZOVORURE_ResetStream(PlayHandle* handle) {
  return Guarded(GetStreamPlayer(handle), &CPlayerStream::ResetStream);
}

int ZOVORURE_GetVideoFrameNum(PlayHandle* handle, uint32_t* count) {
  if (!count) return ZOVORURE_ERROR;
  return Guarded(GetStreamPlayer(handle), [&](CPlayerStream& player) { return player.GetVideoFrameNum(count); });
}

int ZOVORURE_GetSourceBufferRemain(PlayHandle* handle, uint32_t* bytes) {
  if (!bytes) return ZOVORURE_ERROR;
  return Guarded(GetStreamPlayer(handle), [&](CPlayerStream& player) { return player.GetSourceBufferRemain(bytes); });
}

int ZOVORURE_SetDelayTime(PlayHandle* handle, uint32_t min_ms, uint32_t max_ms) {
  return Guarded(GetStreamPlayer(handle), [&](CPlayerStream& player) { return player.SetDelayTime(min_ms, max_ms); });
}

int ZOVORURE_PlayOneFrameData(PlayHandle* handle, uint32_t backward, uint32_t i_frames_only) {
  return Guarded(GetStreamPlayer(handle),
                 [&](CPlayerStream& player) { return player.PlayOneFrameData(backward, i_frames_only); });
}

int ZOVORURE_StartPlayRecord(PlayHandle* handle, const void* path, uint32_t path_kind) {
  return Guarded(GetStreamPlayer(handle),
                 [&](CPlayerStream& player) { return player.StartPlayRecord(path, path_kind); });
}

int ZOVORURE_StopPlayRecord(PlayHandle* handle) {
  return Guarded(GetStreamPlayer(handle), &CPlayerStream::StopPlayRecord);
}

int ZOVORURE_GetPlayRecordStatus(PlayHandle* handle) {
  return Guarded(GetStreamPlayer(handle), &CPlayerStream::GetPlayRecordStatus);
}

int ZOVORURE_GetPlayStamp(PlayHandle* handle, uint64_t* stamp) {
  if (!stamp) return ZOVORURE_ERROR;
  return Guarded(GetStreamPlayer(handle), [&](CPlayerStream& player) { return player.GetPlayStamp(stamp); });
}

int ZOVORURE_SeekIFramStamp(PlayHandle* handle, uint64_t stamp) {
  return Guarded(GetStreamPlayer(handle), [&](CPlayerStream& player) { return player.SeekIFramStamp(stamp); });
}

// Files

int ZOVORURE_CloseFile(PlayHandle* handle) {
  return Logged(__func__, GetFilePlayer(handle), &CPlayerFile::CloseFile);
}

int ZOVORURE_GetFileInfo(PlayHandle* handle, RecFileSummary* summary) {
  if (!summary) return ZOVORURE_ERROR;
  return Guarded(GetFilePlayer(handle), [&](CPlayerFile& player) {
    Log(kLogTrace, "%s ", "ZOVORURE_GetFileInfo");
    return player.GetFileInfo(summary);
  });
}

int ZOVORURE_Play(PlayHandle* handle) {
  return Logged(__func__, GetFilePlayer(handle), &CPlayerFile::Play);
}

int ZOVORURE_Stop(PlayHandle* handle) {
  return Logged(__func__, GetFilePlayer(handle), &CPlayerFile::Stop);
}

int ZOVORURE_OneByOne(PlayHandle* handle) {
  return Logged(__func__, GetFilePlayer(handle), &CPlayerFile::OneByOne);
}

int ZOVORURE_PlayOneIFrame(PlayHandle* handle, uint32_t forward) {
  return Logged(__func__, GetFilePlayer(handle), [&](CPlayerFile& player) { return player.PlayOneIFrame(forward); });
}

int ZOVORURE_SetEndCallBack(PlayHandle* handle, void* user, EndCallBack callback) {
  return Guarded(GetFilePlayer(handle), [&](CPlayerFile& player) {
    Log(kLogTrace, "%s ", "ZOVORURE_SetEndCallBack");
    return player.SetEndCallBack(user, callback);
  });
}

// Play controls

int ZOVORURE_Pause(PlayHandle* handle, uint32_t pause) {
  return Logged(__func__, GetPlayer(handle), [&](CBasePlayer& player) { return player.Pause(pause); });
}

int ZOVORURE_SetPlayRate(PlayHandle* handle, int32_t rate) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) {
    player.SetPlayRate(rate);
    Log(kLogTrace, "%s Rate[%d]", "ZOVORURE_SetPlayRate", rate);
    return ZOVORURE_OK;
  });
}

int ZOVORURE_GetPlayTime(PlayHandle* handle, uint32_t* time) {
  if (!time) return ZOVORURE_ERROR;
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.GetPlayTime(time); });
}

int ZOVORURE_SetPlayTime(PlayHandle* handle, uint32_t ms) {
  if (GetFilePlayer(handle)) Log(kLogTrace, "%s nMinSecond[%d]", __func__, ms);
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.SetPlayTime(ms); });
}

int ZOVORURE_SetPlayIFrame(PlayHandle* handle, uint32_t on) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.SetPlayIFrame(on); });
}

int ZOVORURE_SetPlayBackIFrame(PlayHandle* handle, uint32_t on) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.SetPlayBackIFrame(on); });
}

int ZOVORURE_CaptureBMP(PlayHandle* handle, const char* path) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.CaptureBMP(path); });
}

int ZOVORURE_CaptureJPEG(PlayHandle* handle, const char* path) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.CaptureJPEG(path); });
}

// Sound

int ZOVORURE_PlaySound(PlayHandle* handle) {
  return Guarded(GetPlayer(handle), &CBasePlayer::PlaySound);
}

int ZOVORURE_StopSound(PlayHandle* handle) {
  return Guarded(GetPlayer(handle), &CBasePlayer::StopSound);
}

int ZOVORURE_SetVolume(PlayHandle* handle, uint16_t volume) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.SetVolume(volume); });
}

int ZOVORURE_SetGain(PlayHandle* handle, double gain) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.SetGain(gain); });
}

// Callbacks

int ZOVORURE_SetDecCallBack(PlayHandle* handle, void* user, DecCallBack callback) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.SetDecCallBack(user, callback); });
}

int ZOVORURE_SetUsrDataBack(PlayHandle* handle, void* user, UsrDataCallBack callback) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.SetUsrDataBack(user, callback); });
}

int ZOVORURE_SetDisplayCallBack(PlayHandle* handle, void* user, DisplayCallBack callback) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.SetDisplayCallBack(user, callback); });
}

int ZOVORURE_SetDecCBEx(PlayHandle* handle, void* user, DecCBExCallBack callback) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.SetDecCBEx(user, callback); });
}

int ZOVORURE_SetAudioDecDataCallBack(PlayHandle* handle, AudioDecDataCallBack callback, void* user) {
  return Guarded(GetPlayer(handle),
                 [&](CBasePlayer& player) { return player.SetAudioDecDataCallBack(user, callback); });
}

int ZOVORURE_SetSizeCallBack(PlayHandle* handle, SizeCallBack callback, void* user) {
  return Guarded(GetPlayer(handle), [&](CBasePlayer& player) { return player.SetSizeCallBack(user, callback); });
}

int ZOVORURE_SearchFrame(PlayHandle*, uint64_t, uint32_t, uint32_t) {
  return ZOVORURE_ERROR;
}

int ZOVORURE_SetSourceBufCallBack(PlayHandle*, uint32_t, void (*)(), uint32_t) {
  return ZOVORURE_ERROR;
}
