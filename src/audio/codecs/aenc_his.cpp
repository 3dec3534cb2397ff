/*
 * Encodes through the voice engine, with a state that InitEncoder resets and the frames share. One
 * lambda encodes a run of samples, whether it is a held block or the whole PCM of a call.
 */
#include "audio/codecs/aenc_his.h"

namespace davoravevor {

bool CAENCHis::InitEncoder() {
  constexpr size_t kImaBlockSamples = 161;  // the first stands in the block's header
  const auto engine_codec = VoiceEngineCodecOf(GetCodecType());
  if (!engine_codec) return false;
  if (HasBlocks()) InitInputBuffer(kImaBlockSamples * sizeof(int16_t));
  return HI_VOICE_EncReset(state_, *engine_codec) == 0;
}

bool CAENCHis::EncodeFrame(Bytes pcm, std::vector<uint8_t>* out) {
  const auto encode = [&](Samples samples) {
    std::array<uint8_t, kMaxVoiceFrameBytes> frame;
    if (HI_VOICE_EncodeFrame(state_, samples, frame) != 0) return false;
    // `frame` has room for the longest frame, so only the length found in the frame itself is
    // appended.
    out->insert(out->end(), frame.begin(), frame.begin() + VoiceFrameBytes(frame));
    return true;
  };
  return HasBlocks() ? EncodeBlocks(pcm, encode) : encode(AlignedSamples(pcm));
}

}  // namespace davoravevor
