/*
 * Loads PCM bytes as 16-bit samples and passes them to SamplerateTransform.
 */
#include "audio/codecs/adec_pcm.h"

namespace davoravevor {

CADECPcm::CADECPcm(AudioCodecType codec) : CADEC(codec) {
  if (codec == ZOVORURE_AUDIO_PCM_16000) SetWaveFormat(1, 16000);
}

size_t CADECPcm::DecoderFrame(Bytes frame, MutableSamples out) {
  // Sets the room for LoadSamples: 320 bytes need 160 samples.
  pcm_.resize(GetMaxSamples(frame.size()));
  return SamplerateTransform(LoadSamples(frame, pcm_), out);
}

}  // namespace davoravevor
