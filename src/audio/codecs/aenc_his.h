#pragma once

#include "audio/codecs/aenc.h"
#include "audio/codecs/voice_state.h"

namespace davoravevor {

// The codecs of the voice engine. The PCM of one call makes one voice frame, but for IMA ADPCM, which has blocks.
class CAENCHis : public CAENC {
 public:
  explicit CAENCHis(AudioCodecType codec) : CAENC(codec) {}

  bool InitEncoder() override;
  bool EncodeFrame(Bytes pcm, std::vector<uint8_t>* out) override;

 private:
  bool HasBlocks() const { return GetCodecType() == ZOVORURE_AUDIO_VOICE_IMA_ADPCM; }

  VoiceState state_ = {};
};

}  // namespace davoravevor
