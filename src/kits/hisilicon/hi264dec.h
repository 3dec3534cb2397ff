#pragma once

#include <cstdint>

#include "platform/bytes.h"
#include "platform/yuv_view.h"

// The HiSilicon H.264 decoder interface. One thread at a time may use a decoder.
namespace davoravevor {

struct HisDecoder;

struct HisAttributes {
  uint32_t picture_format = 0;  // 0, the only one: planar 4:2:0
  uint32_t stream_type = 0;     // 0, the only one: Annex B access units
  // Hints: the decoder takes whatever the stream holds.
  Size macroblocks = {};
  uint32_t buffer_count = 0;
};

struct HisPicture {
  YuvView planes = {};  // valid until the next Hi264DecFrame
  bool intra = false;
  uint64_t stamp = 0;
};

enum HisResult : int {
  kHisPicture = 0,
  kHisNeedsInput = -1,
  kHisDrained = -2,  // nothing is held back any more, and decoding starts afresh
  kHisError = -3,
};

enum HisFlags : uint32_t {
  kHisNoFlags = 0,
  kHisDrain = 1,  // the input has ended: give a picture that was held back
  kHisKeyFrame = 2,
};

// Null when it fails.
HisDecoder* Hi264DecCreate(const HisAttributes& attributes);
// Decodes one access unit, whose stamp comes back with a picture. Without data, asks for a further picture.
HisResult Hi264DecFrame(HisDecoder* decoder, Bytes unit, uint64_t stamp, HisPicture* picture, HisFlags flags);
// Forgets all pictures and references.
void Hi264DecFlush(HisDecoder* decoder);
// How many pictures may be held back for reordering.
int Hi264DecGetDelay(const HisDecoder* decoder);
void Hi264DecDestroy(HisDecoder* decoder);

}  // namespace davoravevor
