// Operations of the decoders that the library itself has no use for.

#include <algorithm>

#include "audio/codecs/adec_faad.h"
#include "audio/codecs/adec_g711.h"
#include "audio/codecs/adec_his.h"
#include "audio/codecs/adts.h"
#include "audio/codecs/g711.h"

namespace davoravevor {

size_t CADEC::StereoToLeft(Samples in, MutableSamples out) {
  const size_t count = std::min(in.size() / 2, out.size());
  for (size_t i = 0; i < count; ++i) out[i] = in[2 * i];
  return count;
}

int16_t CADECG711::AlawByteToLinear(uint8_t code) {
  return G711_AlawToLinearSample(code);
}

void CADECHis::ApplyGain(MutableBytes pcm, uint32_t bits_per_sample, float gain) {
  if (bits_per_sample == 8) {
    for (uint8_t& sample : pcm) sample = std::clamp<int16_t>(ClipSample(sample * gain), 0, UINT8_MAX);
  } else if (bits_per_sample == 16) {
    for (size_t offset = 0; offset + sizeof(int16_t) <= pcm.size(); offset += sizeof(int16_t)) {
      const int16_t sample = ClipSample(Load<int16_t>(pcm, offset) * gain);
      std::ranges::copy(BytesOf(sample), &pcm[offset]);
    }
  }
}

uint32_t CADECFaad::GetAdtsFrameLength(Bytes header) {
  const auto fields = ParseAdtsHeader(header);
  return fields ? fields->aac_frame_length : 0;
}

}  // namespace davoravevor
