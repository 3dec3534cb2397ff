#pragma once

#include <cstdint>

#include "davoravevor/davoravevor.h"

namespace davoravevor {

// A four-character frame code read as a little-endian word. The host passes API codes (ZOVORURE_FRAME_...), whose low
// four bits are a free channel digit. Streams and recordings hold stored codes, whose whole first byte is free.
using FrameType = uint32_t;

inline constexpr FrameType kClassIFrame = 0x63643000;
inline constexpr FrameType kClassPFrame = 0x63643100;
inline constexpr FrameType kClassAudio = 0x63643200;
inline constexpr FrameType kClassStoredAudio = 0x62773100;  // the audio records of native recordings
inline constexpr FrameType kClassOtherData = 0x63643800;
inline constexpr FrameType kClassUserData = 0x63643900;
inline constexpr FrameType kStoredUserData = 0x63643939;  // "99dc"

// The largest payload that the parser, the readers and the writers take. A head that announces more is damage.
inline constexpr uint32_t kMaxFrameBytes = 8 << 20;

constexpr FrameType FrameClass(FrameType type) {
  return type & 0xFFFFFF00;
}

// An API code without its channel digit, to compare with ZOVORURE_FRAME_...
constexpr FrameType WithoutChannel(FrameType type) {
  return type & 0xFFFFFFF0;
}

constexpr bool IsIFrame(FrameType type) {
  return FrameClass(type) == kClassIFrame;
}

constexpr bool IsVideoFrame(FrameType type) {
  return IsIFrame(type) || FrameClass(type) == kClassPFrame;
}

constexpr bool IsAudioFrame(FrameType type) {
  return FrameClass(type) == kClassAudio || FrameClass(type) == kClassStoredAudio;
}

constexpr bool IsUserData(FrameType type) {
  return FrameClass(type) == kClassUserData;
}

static_assert(sizeof(StreamAttr) == 284);

constexpr bool IsValidStreamAttr(const StreamAttr& attr) {
  return attr.magic == ZOVORURE_STREAM_ATTR_MAGIC;
}

constexpr bool IsH265Codec(uint32_t video_codec) {
  return video_codec == ZOVORURE_VIDEO_H265_KIT || video_codec == ZOVORURE_VIDEO_H265;
}

}  // namespace davoravevor
