#pragma once

#include <vector>

#include "audio/codecs/adec.h"

namespace davoravevor {

// Bare A-law or mu-law, in frames of any multiple of 10 ms.
class CADECG711 : public CADEC {
 public:
  explicit CADECG711(AudioCodecType codec) : CADEC(codec) {}

  bool InitDecoder(uint32_t) override { return true; }
  size_t DecoderFrame(Bytes frame, MutableSamples out) override;
  size_t GetMaxSamples(size_t frame_bytes) const override { return frame_bytes; }
  uint32_t GetMaxOutSize() const override { return 1920; }

  static int16_t AlawByteToLinear(uint8_t code);

 private:
  std::vector<int16_t> pcm_;
};

}  // namespace davoravevor
