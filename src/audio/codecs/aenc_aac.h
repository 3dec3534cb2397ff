#pragma once

#include "audio/codecs/aenc.h"
#include "platform/ffmpeg.h"

namespace davoravevor {

// Mono AAC-LC through libavcodec. Every block of 1024 samples gives one frame, whose sound lags by
// kAacEncoderDelay.
class CAENCFdkaac : public CAENC {
 public:
  explicit CAENCFdkaac(AudioCodecType codec) : CAENCFdkaac(codec, true) {}

  bool InitEncoder() override;
  bool EncodeFrame(Bytes pcm, std::vector<uint8_t>* out) override;
  void Close();

 protected:
  CAENCFdkaac(AudioCodecType codec, bool temporal_noise_shaping)
      : CAENC(codec), temporal_noise_shaping_(temporal_noise_shaping) {}

 private:
  bool Open();
  bool Send(Samples block);
  bool FdkEncAac(Samples block, std::vector<uint8_t>* out);

  const bool temporal_noise_shaping_;
  uint32_t rate_index_ = 0;
  CodecContextPtr context_;
  FramePtr frame_;
  PacketPtr packet_;
};

// The same without temporal noise shaping. The factory never makes one.
class CAENCFaac : public CAENCFdkaac {
 public:
  explicit CAENCFaac(AudioCodecType codec) : CAENCFdkaac(codec, false) {}
};

}  // namespace davoravevor
