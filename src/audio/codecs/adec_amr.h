#pragma once

#include "audio/codecs/adec.h"
#include "audio/codecs/amr.h"

namespace davoravevor {

// AMR-NB, one frame in the storage format at a time.
class CADECArm : public CADEC {
 public:
  explicit CADECArm(AudioCodecType codec) : CADEC(codec) {}

  bool InitDecoder(uint32_t) override { return decoder_.Init(); }
  void UninitDecoder() override { decoder_.Exit(); }
  size_t DecoderFrame(Bytes frame, MutableSamples out) override;
  size_t GetMaxSamples(size_t) const override { return AMR_FRAME_SAMPLES; }

 private:
  CAmrDecoder decoder_;
};

}  // namespace davoravevor
