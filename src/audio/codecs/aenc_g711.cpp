/*
 * Turns each 16-bit sample into one byte, by the law that the codec type names.
 */
#include "audio/codecs/aenc_g711.h"

#include "audio/codecs/g711.h"

namespace davoravevor {

bool CAENG711::EncodeFrame(Bytes pcm, std::vector<uint8_t>* out) {
  const auto encode = GetCodecType() == ZOVORURE_AUDIO_G711U ? G711_LinearToUlaw : G711_LinearToAlaw;
  const Samples samples = AlignedSamples(pcm);
  out->resize(out->size() + samples.size());
  // The view is taken after the resize, which may move the data.
  return encode(samples, MutableBytes(*out).last(samples.size())) > 0;
}

}  // namespace davoravevor
