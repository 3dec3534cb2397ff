/*
 * Copies the PCM to the output as it is, with no blocks and nothing held between calls.
 */
#pragma once

#include "audio/codecs/aenc.h"

namespace davoravevor {

class CAENPcm : public CAENC {
 public:
  explicit CAENPcm(AudioCodecType codec) : CAENC(codec) {}

  bool InitEncoder() override { return true; }

  bool EncodeFrame(Bytes pcm, std::vector<uint8_t>* out) override {
    out->insert(out->end(), pcm.begin(), pcm.end());
    return !pcm.empty();
  }
};

}  // namespace davoravevor
