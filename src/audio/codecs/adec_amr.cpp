#include "audio/codecs/adec_amr.h"

namespace davoravevor {

size_t CADECArm::DecoderFrame(Bytes frame, MutableSamples out) {
  const auto unpacked = AMR_Unpack(frame, AmrFrameFormat::kStorage);
  std::array<int16_t, AMR_FRAME_SAMPLES> pcm;
  return unpacked && decoder_.Decode(*unpacked, pcm) ? SamplerateTransform(pcm, out) : 0;
}

}  // namespace davoravevor
