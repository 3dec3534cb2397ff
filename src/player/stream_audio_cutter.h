#pragma once

#include "audio/codecs/codec_type.h"
#include "foundation/frame_buffer.h"

namespace davoravevor {

// Queues one audio payload of a live stream, cut into the frames that its decoder takes. What doesn't fit is lost.
void QueueStreamAudio(CFrameBuffer& queue, AudioCodecType codec, uint32_t type, uint64_t stamp, Bytes payload);

}  // namespace davoravevor
