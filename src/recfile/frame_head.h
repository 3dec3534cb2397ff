#pragma once

#include <cstdint>
#include <optional>

#include "foundation/frame_type.h"
#include "platform/bytes.h"

// The heads that stand before each payload, in the framed stream and in recordings.
namespace davoravevor {

struct VideoFrameHead {
  FrameType type = 0;
  uint32_t length = 0;  // of the payload
  uint8_t hour = 0;     // recordings: the local time of writing
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t reserved1 = 0;
  uint32_t distance = 0;  // recordings, I-frames: bytes back to the video head before
  uint64_t stamp = 0;
  uint64_t reserved2 = 0;
};
static_assert(sizeof(VideoFrameHead) == 32);

struct StreamFrameHead {
  FrameType type = 0;
  uint32_t length = 0;
  uint64_t stamp = 0;  // audio only
};
static_assert(sizeof(StreamFrameHead) == 16);

// The code and the length, by which a head is recognised.
inline constexpr size_t kSyncBytes = 8;

// 0 for a class that doesn't exist.
constexpr uint32_t GetHeaderSize(FrameType code) {
  if (IsVideoFrame(code)) return sizeof(VideoFrameHead);
  return IsAudioFrame(code) || IsUserData(code) || FrameClass(code) == kClassOtherData ? sizeof(StreamFrameHead) : 0;
}

// Whether a head of the framed stream begins with this word.
constexpr bool IsStreamCode(uint32_t word) {
  return GetHeaderSize(word) != 0 && (word & 0xFF) < 0x40;
}

// The stamp in a whole head; 0 for the classes that have none.
inline uint64_t GetHeaderStamp(Bytes head) {
  const auto code = Load<FrameType>(head);
  if (IsVideoFrame(code)) return Load<VideoFrameHead>(head).stamp;
  return IsAudioFrame(code) ? Load<StreamFrameHead>(head).stamp : 0;
}

// The first offset from `from` on that has kSyncBytes behind it and a word that `is_code` accepts.
template <typename IsCode>
std::optional<size_t> FindCode(Bytes bytes, size_t from, IsCode is_code) {
  for (size_t offset = from; offset + kSyncBytes <= bytes.size(); ++offset) {
    // Every code ends in 'b' or 'c', which turns nearly all places away with one comparison.
    if ((bytes[offset + 3] | 1) == 'c' && is_code(Load<uint32_t>(bytes, offset))) return offset;
  }
  return std::nullopt;
}

}  // namespace davoravevor
