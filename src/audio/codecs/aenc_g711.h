/*
 * Needs no setup and holds no codec state, since the codec type alone decides the law.
 */
#pragma once

#include "audio/codecs/aenc.h"

namespace davoravevor {

// Bare A-law or mu-law.
class CAENG711 : public CAENC {
 public:
  explicit CAENG711(AudioCodecType codec) : CAENC(codec) {}

  bool InitEncoder() override { return true; }
  bool EncodeFrame(Bytes pcm, std::vector<uint8_t>* out) override;
};

}  // namespace davoravevor
