/*
 * Picks the decoder class for a codec type. AAC types are tested first, the others go through a
 * switch, and the caller gets a decoder on which InitDecoder has not yet been called.
 */
#include "audio/codecs/adec.h"
#include "audio/codecs/adec_amr.h"
#include "audio/codecs/adec_faad.h"
#include "audio/codecs/adec_g711.h"
#include "audio/codecs/adec_his.h"
#include "audio/codecs/adec_nelly.h"
#include "audio/codecs/adec_pcm.h"
#include "foundation/log.h"

namespace davoravevor {

std::unique_ptr<CADEC> CADEC::S_InitAudioDecoder(AudioCodecType codec) {
  Log(kLogNotice, "%s nCoderType:%d", "CADEC::S_InitAudioDecoder", codec);
  if (IsAacCodec(codec)) return std::make_unique<CADECFaad>(codec);
  switch (codec) {
    case ZOVORURE_AUDIO_AMR:
      return std::make_unique<CADECArm>(codec);
    case ZOVORURE_AUDIO_G711A:
    case ZOVORURE_AUDIO_G711U:
      return std::make_unique<CADECG711>(codec);
    case ZOVORURE_AUDIO_NELLYMOSER:
      return std::make_unique<CADECNelly>(codec);
    case ZOVORURE_AUDIO_PCM_8000:
    case ZOVORURE_AUDIO_PCM_16000:
      return std::make_unique<CADECPcm>(codec);
    // No type is refused here. One that the voice engine doesn't know shows up later, when
    // CADECHis::InitDecoder returns false.
    default:
      return std::make_unique<CADECHis>(codec);
  }
}

}  // namespace davoravevor
