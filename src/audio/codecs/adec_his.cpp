/*
 * Decodes through the voice engine, whose state InitDecoder sets up and DecoderFrame then carries
 * from frame to frame.
 */
#include "audio/codecs/adec_his.h"

#include "foundation/log.h"

namespace davoravevor {

bool CADECHis::InitDecoder(uint32_t) {
  // The default type has no lookup of its own but stands for one fixed engine codec.
  const auto engine_codec =
      GetCodecType() == ZOVORURE_AUDIO_DEFAULT ? kVoiceG726_40 : VoiceEngineCodecOf(GetCodecType());
  if (!engine_codec) return false;
  Log(kLogTrace, "%s CoderType:%d, HiCodeType:%d", "CADECHis::InitDecoder", GetCodecType(), *engine_codec);
  return HI_VOICE_DecReset(state_, *engine_codec) == 0;
}

size_t CADECHis::DecoderFrame(Bytes frame, MutableSamples out) {
  std::array<int16_t, kMaxVoiceFrameSamples> pcm;
  size_t count = 0;
  if (HI_VOICE_DecodeFrame(state_, frame, pcm, &count) != 0) return 0;

  constexpr size_t kSamplesIn20Ms = 160;
  // At 8 kHz, 160 samples last 20 ms, which makes 50 frames a second. Other counts are announced
  // as 25 frames of 40 ms.
  if (count == kSamplesIn20Ms) {
    SetFrameTiming(50, 20);
  } else {
    SetFrameTiming(25, 40);
  }
  // An IMA block has one sample more than a whole number of milliseconds.
  return SamplerateTransform(Samples(pcm).first(count - count % 10), out);
}

}  // namespace davoravevor
