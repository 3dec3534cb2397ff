/*
 * Holds a decoder state that lives from InitDecoder to UninitDecoder and is used by the frames
 * between them.
 */
#pragma once

#include "audio/codecs/adec.h"
#include "audio/codecs/nelly.h"

namespace davoravevor {

// Nellymoser, one packet at a time.
class CADECNelly : public CADEC {
 public:
  explicit CADECNelly(AudioCodecType codec) : CADEC(codec) {}

  bool InitDecoder(uint32_t) override;
  // From here on DecoderFrame returns 0 until InitDecoder is called again.
  void UninitDecoder() override { state_.reset(); }
  size_t DecoderFrame(Bytes frame, MutableSamples out) override;
  // One packet is decoded per call, however long the frame is.
  size_t GetMaxSamples(size_t) const override { return kNellyPacketSamples; }
  uint32_t GetMaxOutSize() const override { return 2048; }

 private:
  std::unique_ptr<NellyState> state_;
};

}  // namespace davoravevor
