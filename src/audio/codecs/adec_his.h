#pragma once

#include "audio/codecs/adec.h"
#include "audio/codecs/voice_state.h"

namespace davoravevor {

// The codecs of the voice engine, one voice frame at a time.
class CADECHis : public CADEC {
 public:
  explicit CADECHis(AudioCodecType codec) : CADEC(codec) {}

  bool InitDecoder(uint32_t) override;
  size_t DecoderFrame(Bytes frame, MutableSamples out) override;
  size_t GetMaxSamples(size_t frame_bytes) const override { return frame_bytes * kMaxVoiceSamplesPerByte; }
  bool IsHisFrame() const override { return true; }

  // Scales signed 16-bit or unsigned 8-bit samples in place, with clipping.
  static void ApplyGain(MutableBytes pcm, uint32_t bits_per_sample, float gain);

 private:
  VoiceState state_ = {};
};

}  // namespace davoravevor
