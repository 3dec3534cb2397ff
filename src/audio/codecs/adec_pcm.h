/*
 * Takes PCM that needs no decoding, only loading into a sample buffer and the common rate
 * conversion.
 */
#pragma once

#include <vector>

#include "audio/codecs/adec.h"

namespace davoravevor {

class CADECPcm : public CADEC {
 public:
  explicit CADECPcm(AudioCodecType codec);

  bool InitDecoder(uint32_t) override { return true; }
  size_t DecoderFrame(Bytes frame, MutableSamples out) override;
  // Rounds down, so 5 bytes count as 2 samples.
  size_t GetMaxSamples(size_t frame_bytes) const override { return frame_bytes / sizeof(int16_t); }
  uint32_t GetMaxOutSize() const override { return 5120; }

 private:
  std::vector<int16_t> pcm_;
};

}  // namespace davoravevor
