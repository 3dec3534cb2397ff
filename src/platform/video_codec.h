#pragma once

#include <cstdint>
#include <memory>

#include "platform/bytes.h"
#include "platform/ffmpeg.h"
#include "platform/frame_converter.h"
#include "platform/stamp_order.h"

namespace davoravevor {

enum class VideoStandard { kH264, kH265 };

// libavcodec's H.264 or H.265 decoder, for one thread at a time. Send a frame, then Receive until nothing comes.
class CVideoCodec {
 public:
  // Null when it can't be opened. The threads share the work on one picture, so they add no delay.
  static std::unique_ptr<CVideoCodec> Open(VideoStandard standard, int threads = 1);

  // Decodes one Annex B access unit, of which it makes a padded copy. 0 or FFmpeg's negative error.
  int Send(Bytes unit, uint64_t stamp, bool key);

  // The next picture in display order as 8-bit 4:2:0 or a device's surface, with its stamp in `pts`, or null. It lasts
  // until the next Receive or Drain; take a reference to keep it.
  const AVFrame* Receive();

  // Like Receive, for the pictures that are held back at the end of the input. Decoding then starts afresh.
  const AVFrame* Drain();

  // Forgets all pictures and references. The parameter sets stay.
  void Flush();

  // How many pictures may be held back for reordering.
  int GetReorderDelay() const { return reorder_delay_; }

  AVCodecContext* context() const { return context_.get(); }

 private:
  CVideoCodec() = default;

  bool FillPacket(Bytes unit);

  CodecContextPtr context_;
  PacketPtr packet_ = MakePacket();
  FramePtr frame_ = MakeFrame();
  CFrameConverter converter_;
  CStampOrder stamps_;
  int reorder_delay_ = 0;
  bool draining_ = false;
  bool only_key_is_out_ = false;  // the last frame was a key frame, and its picture has been received
};

}  // namespace davoravevor
