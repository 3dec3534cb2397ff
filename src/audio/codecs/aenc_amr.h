#pragma once

#include "audio/codecs/aenc.h"
#include "audio/codecs/amr.h"

namespace davoravevor {

// AMR-NB at 12.2 kbit/s in the storage format: 32 bytes for every 160 samples.
class CAENCArm : public CAENC {
 public:
  explicit CAENCArm(AudioCodecType codec) : CAENC(codec) {}

  bool InitEncoder() override;
  bool EncodeFrame(Bytes pcm, std::vector<uint8_t>* out) override;
  void Close() { encoder_.Exit(); }

 private:
  CAmrEncoder encoder_;
};

}  // namespace davoravevor
