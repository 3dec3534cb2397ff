/*
 * Expands each G.711 byte to one 16-bit sample in a member buffer, then passes the buffer to
 * SamplerateTransform.
 */
#include "audio/codecs/adec_g711.h"

#include "audio/codecs/g711.h"

namespace davoravevor {

size_t CADECG711::DecoderFrame(Bytes frame, MutableSamples out) {
  constexpr size_t kBytesIn10Ms = 80;
  // At 8 kHz, 80 bytes last 10 ms. A frame of 200 bytes leaves 40 over and gives 0.
  if (frame.size() % kBytesIn10Ms != 0) return 0;
  pcm_.resize(frame.size());
  (GetCodecType() == ZOVORURE_AUDIO_G711U ? G711_UlawToLinear : G711_AlawToLinear)(frame, pcm_);
  return SamplerateTransform(pcm_, out);
}

}  // namespace davoravevor
