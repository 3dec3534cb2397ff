// The calls that drive a playback group.

#include <algorithm>

#include "foundation/handle.h"
#include "player/group_player.h"
#include "player/play_handle.h"

using namespace davoravevor;

struct ZOVORURE_Group : CMPBPlayer {};

namespace {

template <typename Body>
int OnGroup(ZOVORURE_Group* handle, Body&& body) {
  return Guarded(handle, body, ZOVORURE_NOT_DONE);
}

// The channel's own result.
template <typename Body>
int OnChannel(ZOVORURE_Group* handle, uint32_t index, Body&& body) {
  return OnGroup(handle, [&](CMPBPlayer& group) -> int {
    return index < group.All().size() ? std::invoke(body, *group.All()[index]) : ZOVORURE_NOT_DONE;
  });
}

// For one channel or all of them. Their results don't count.
template <typename Body>
int OnChannels(ZOVORURE_Group* handle, uint32_t index, Body&& body) {
  return OnGroup(handle, [&](CMPBPlayer& group) {
    const CMPBPlayer::Channels channels = group.Select(index);
    for (const auto& channel : channels) std::invoke(body, *channel);
    return channels.empty() ? ZOVORURE_NOT_DONE : ZOVORURE_OK;
  });
}

}  // namespace

int ZOVORURE_MPBOpenPlayHandle(ZOVORURE_Group** handle, uint32_t channels) {
  return OpenHandle(
      handle, [&](CMPBPlayer& group) { return group.Init(channels); }, ZOVORURE_NOT_DONE);
}

int ZOVORURE_MPBClosePlayHandle(ZOVORURE_Group* handle) {
  return OnGroup(handle, [](ZOVORURE_Group& group) {
    if (group.InCallback()) return ZOVORURE_ERROR;
    delete &group;
    return ZOVORURE_NOT_DONE;
  });
}

int ZOVORURE_MPBSetPlayWnd(ZOVORURE_Group* handle, const HWND* windows) {
  if (windows)
    OnChannels(handle, ZOVORURE_ALL_CHANNELS, [&](CPlayerStream& channel) { channel.SetPlayWnd(*windows++); });
  return ZOVORURE_NOT_DONE;
}

int ZOVORURE_MPBAdjustedWndRect(ZOVORURE_Group* handle) {
  return OnChannels(handle, ZOVORURE_ALL_CHANNELS, &CPlayerStream::AdjustedWndRect);
}

int ZOVORURE_MPBOpenStream(ZOVORURE_Group* handle, const uint32_t* ids, uint64_t, uint32_t, uint32_t video_queue_bytes,
                           uint32_t display_option) {
  if (!ids) return ZOVORURE_NOT_DONE;
  return OnGroup(handle, [&](CMPBPlayer& group) {
    return group.OpenStream({ids, group.All().size()}, video_queue_bytes, display_option);
  });
}

int ZOVORURE_MPBStreamSetPlayBuffer(ZOVORURE_Group* handle, uint32_t bytes) {
  return OnChannels(handle, ZOVORURE_ALL_CHANNELS, [&](CPlayerStream& channel) { channel.SetPlayBuffer(bytes); });
}

int ZOVORURE_MPBSetStreamAttr(ZOVORURE_Group* handle, uint32_t index, const void* attr, uint32_t length) {
  if (!attr || (handle && handle->InCallback())) return ZOVORURE_NOT_DONE;
  return OnChannels(handle, index, [&](CPlayerStream& channel) { channel.SetStreamAttr(ToBytes(attr, length)); });
}

int ZOVORURE_MPBInputFrameData(ZOVORURE_Group* handle, uint32_t id, const void* data, uint32_t length, uint32_t type,
                               uint64_t stamp) {
  if (!data) return ZOVORURE_NOT_DONE;
  return OnGroup(handle,
                 [&](CMPBPlayer& group) { return group.InputFrameData(id, type, stamp, ToBytes(data, length)); });
}

int ZOVORURE_MPBCloseStream(ZOVORURE_Group* handle) {
  return OnGroup(handle, &CMPBPlayer::CloseStream);
}

int ZOVORURE_MPBGetVideoFrameNum(ZOVORURE_Group* handle, uint32_t index, uint32_t* count) {
  if (!count) return ZOVORURE_NOT_DONE;
  return OnChannel(handle, index, [&](CPlayerStream& channel) { return channel.GetVideoFrameNum(count); });
}

int ZOVORURE_MPBGetVideoFrameMaxSecond(ZOVORURE_Group* handle, int32_t* seconds) {
  if (!seconds) return ZOVORURE_NOT_DONE;
  return OnGroup(handle, [&](CMPBPlayer& group) {
    uint32_t longest = 0;
    for (const auto& channel : group.All()) longest = std::max(longest, channel->GetVideoFrameMaxSecond());
    *seconds = static_cast<int32_t>(longest);
    return ZOVORURE_OK;
  });
}

int ZOVORURE_MPBResetStream(ZOVORURE_Group* handle, uint32_t index) {
  return OnGroup(handle, [&](CMPBPlayer& group) { return group.ResetStream(index); });
}

int ZOVORURE_MPBGetSourceBufferRemain(ZOVORURE_Group* handle, uint32_t index, uint32_t* bytes) {
  if (!bytes) return ZOVORURE_NOT_DONE;
  return OnChannel(handle, index, [&](CPlayerStream& channel) { return channel.GetSourceBufferRemain(bytes); });
}

int ZOVORURE_MPBPlaySound(ZOVORURE_Group* handle, uint32_t index) {
  return OnChannel(handle, index, &CPlayerStream::PlaySound);
}

int ZOVORURE_MPBStopSound(ZOVORURE_Group* handle, uint32_t index) {
  return OnChannels(handle, index, &CPlayerStream::StopSound);
}

int ZOVORURE_MPBSetVolume(ZOVORURE_Group* handle, uint16_t volume, uint32_t index) {
  return OnChannels(handle, index, [&](CPlayerStream& channel) { channel.SetVolume(volume); });
}

int ZOVORURE_MPBSetUsrDataBack(ZOVORURE_Group* handle, uint32_t index, void* user, UsrDataCallBack callback) {
  return OnChannel(handle, index, [&](CPlayerStream& channel) { return channel.SetUsrDataBack(user, callback); });
}

int ZOVORURE_MPBCaptureBMP(ZOVORURE_Group* handle, uint32_t index, const char* path) {
  if (!path) return ZOVORURE_NOT_DONE;
  return OnChannel(handle, index, [&](CPlayerStream& channel) { return channel.CaptureBMP(path); });
}

int ZOVORURE_MPBCaptureJPEG(ZOVORURE_Group* handle, uint32_t index, const char* path) {
  if (!path) return ZOVORURE_NOT_DONE;
  return OnChannel(handle, index, [&](CPlayerStream& channel) { return channel.CaptureJPEG(path); });
}

int ZOVORURE_MPBFlashWnd(ZOVORURE_Group* handle, uint32_t index) {
  return OnChannels(handle, index, [&](CPlayerStream& channel) { channel.FlashWnd(true); });
}

int ZOVORURE_MPBSetPlayIFrame(ZOVORURE_Group* handle, uint32_t on) {
  return OnChannels(handle, ZOVORURE_ALL_CHANNELS, [&](CPlayerStream& channel) { channel.SetPlayIFrame(on); });
}

int ZOVORURE_MPBSetPlayBackIFrame(ZOVORURE_Group* handle, uint32_t on) {
  return OnGroup(handle, [&](CMPBPlayer& group) { return group.SetPlayBackIFrame(on); });
}

int ZOVORURE_MPBGetPlayStamp(ZOVORURE_Group* handle, uint64_t* stamp) {
  if (!stamp) return ZOVORURE_NOT_DONE;
  return OnGroup(handle, [&](CMPBPlayer& group) {
    *stamp = group.clock().GetPlayStamp();
    return ZOVORURE_OK;
  });
}

int ZOVORURE_MPBSetPlayStamp(ZOVORURE_Group* handle, uint64_t stamp) {
  return OnGroup(handle, [&](CMPBPlayer& group) {
    group.SetPlayStamp(stamp);
    return ZOVORURE_OK;
  });
}

int ZOVORURE_MPBSetColorParams(ZOVORURE_Group* handle, uint32_t index, int32_t contrast, int32_t brightness,
                               int32_t saturation, int32_t hue, uint32_t reset) {
  return OnChannels(handle, index, [&](CPlayerStream& channel) {
    channel.SetColorParams(contrast, brightness, saturation, hue, reset);
  });
}

int ZOVORURE_MPBGetColorParams(ZOVORURE_Group* handle, uint32_t index, uint32_t* contrast, uint32_t* brightness,
                               uint32_t* saturation, uint32_t* hue) {
  if (!contrast || !brightness || !saturation || !hue) return ZOVORURE_NOT_DONE;
  return OnChannel(handle, index, [&](CPlayerStream& channel) {
    return channel.GetColorParams(AsSigned(contrast), AsSigned(brightness), AsSigned(saturation), AsSigned(hue));
  });
}

int ZOVORURE_MPBSetMirrorMode(ZOVORURE_Group* handle, uint32_t index, uint32_t mode) {
  return OnChannels(handle, index, [&](CPlayerStream& channel) { channel.SetMirrorMode(mode); });
}

int ZOVORURE_MPBPause(ZOVORURE_Group* handle, uint32_t pause) {
  return OnGroup(handle, [&](CMPBPlayer& group) { return group.Pause(pause); });
}

int ZOVORURE_MPBPlayOneFrame(ZOVORURE_Group* handle, uint32_t index, uint32_t backward, uint32_t i_frames_only) {
  return OnGroup(handle, [&](CMPBPlayer& group) { return group.PlayOneFrame(index, backward, i_frames_only); });
}

int ZOVORURE_MPBSetPlayRate(ZOVORURE_Group* handle, int32_t rate) {
  return OnGroup(handle, [&](CMPBPlayer& group) { return group.SetPlayRate(rate); });
}

int ZOVORURE_MPBGetPlayTime(ZOVORURE_Group* handle, uint32_t* seconds) {
  if (!seconds) return ZOVORURE_NOT_DONE;
  return OnGroup(handle, [&](CMPBPlayer& group) {
    *seconds = group.clock().GetPlaySeconds();
    return ZOVORURE_OK;
  });
}

int ZOVORURE_MPBSeekIFramStamp(ZOVORURE_Group* handle, uint64_t stamp) {
  return OnGroup(handle, [&](CMPBPlayer& group) {
    group.SeekIFramStamp(stamp);
    return ZOVORURE_NOT_DONE;
  });
}

int ZOVORURE_MPBStartPlayRecord(ZOVORURE_Group* handle, uint32_t index, const void* path, uint32_t path_kind) {
  return OnChannel(handle, index, [&](CPlayerStream& channel) { return channel.StartPlayRecord(path, path_kind); });
}

int ZOVORURE_MPBStopPlayRecord(ZOVORURE_Group* handle, uint32_t index) {
  if (index == ZOVORURE_ALL_CHANNELS) return OnChannels(handle, index, &CPlayerStream::StopPlayRecord);
  return OnChannel(handle, index, &CPlayerStream::StopPlayRecord);
}

int ZOVORURE_MPBGetPlayRecordStatus(ZOVORURE_Group* handle, uint32_t index) {
  return OnChannel(handle, index, &CPlayerStream::GetPlayRecordStatus);
}
