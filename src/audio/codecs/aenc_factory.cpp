/*
 * Picks the encoder class for a codec type, in the same way as the decoder factory: AAC types
 * first, then a switch. InitEncoder is left to the caller.
 */
#include "audio/codecs/aenc.h"
#include "audio/codecs/aenc_aac.h"
#include "audio/codecs/aenc_amr.h"
#include "audio/codecs/aenc_g711.h"
#include "audio/codecs/aenc_his.h"
#include "audio/codecs/aenc_pcm.h"

namespace davoravevor {

std::unique_ptr<CAENC> CAENC::S_InitAudioEncoder(AudioCodecType codec) {
  if (IsAacCodec(codec)) return std::make_unique<CAENCFdkaac>(codec);
  switch (codec) {
    case ZOVORURE_AUDIO_AMR:
      return std::make_unique<CAENCArm>(codec);
    case ZOVORURE_AUDIO_G711A:
    case ZOVORURE_AUDIO_G711U:
      return std::make_unique<CAENG711>(codec);
    case ZOVORURE_AUDIO_PCM_8000:
    case ZOVORURE_AUDIO_PCM_16000:
      return std::make_unique<CAENPcm>(codec);
    // Nellymoser has a decoder but no encoder case, so it ends up here too.
    default:
      return std::make_unique<CAENCHis>(codec);
  }
}

}  // namespace davoravevor
