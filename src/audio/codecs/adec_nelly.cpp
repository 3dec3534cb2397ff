/*
 * Decodes one packet per call to float, then to 16-bit samples, with a state that InitDecoder
 * creates.
 */
#include "audio/codecs/adec_nelly.h"

namespace davoravevor {

bool CADECNelly::InitDecoder(uint32_t) {
  state_ = NellyDecoderCreate();
  return true;
}

size_t CADECNelly::DecoderFrame(Bytes frame, MutableSamples out) {
  // Bytes after the first packet are ignored.
  if (!state_ || frame.size() < kNellyPacketBytes) return 0;
  return SamplerateTransform(NellyFloatToS16(NellyDecodePacket(state_.get(), frame.first<kNellyPacketBytes>())), out);
}

}  // namespace davoravevor
