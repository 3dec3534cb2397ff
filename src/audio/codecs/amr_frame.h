#pragma once

#include <array>
#include <optional>

#include "davoravevor/davoravevor.h"
#include "platform/bytes.h"

// AMR-NB frames, and the three ways of writing one as bytes (3GPP TS 26.101).
namespace davoravevor {

enum class AmrFrameFormat : uint32_t {
  kStorage = AMR_FORMAT_STORAGE,
  kIf1 = AMR_FORMAT_IF1,
  kIf2 = AMR_FORMAT_IF2,
};

// Frame types below these are the speech modes.
inline constexpr uint8_t kAmrSid = 8;  // comfort noise
inline constexpr uint8_t kAmrNoData = 15;

// In order of importance, from the top of the first byte on, and zero beyond the frame's last.
using AmrBits = std::array<uint8_t, 31>;

struct AmrFrame {
  uint8_t type = kAmrNoData;
  uint8_t mode = 0;  // the type of a speech frame, or the mode that a SID frame indicates
  bool good = true;
  bool sid_update = false;
  AmrBits bits = {};

  bool IsSpeech() const { return type < kAmrSid; }
};

using AmrFrameBytes = std::array<uint8_t, AMR_MAX_FRAME_BYTES>;

// The length of the frame that begins with this byte.
size_t AmrFrameLength(uint8_t first_byte, AmrFrameFormat format);

// Nothing when the bytes are fewer than the frame's type needs.
std::optional<AmrFrame> AMR_Unpack(Bytes bytes, AmrFrameFormat format);

// Gives the part of `room` that it has filled.
Bytes AMR_Pack(const AmrFrame& frame, AmrFrameFormat format, AmrFrameBytes* room);

// The decoder homing frames of TS 26.073: the whole of one, or its filter and first subframe.
bool IsDecoderHomingFrame(const AmrFrame& frame);
bool BeginsAsDecoderHomingFrame(const AmrFrame& frame);

}  // namespace davoravevor
