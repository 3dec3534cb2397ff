#include "audio/codecs/adec.h"
#include "audio/codecs/adec_g711.h"
#include "audio/codecs/adec_his.h"
#include "audio/codecs/adec_pcm.h"
#include "foundation/log.h"

namespace davoravevor {

std::unique_ptr<CADEC> CADEC::S_InitAudioDecoder(AudioCodecType codec) {
  Log(kLogNotice, "%s nCoderType:%d", "CADEC::S_InitAudioDecoder", codec);
  switch (codec) {
    case ZOVORURE_AUDIO_G711A:
    case ZOVORURE_AUDIO_G711U:
      return std::make_unique<CADECG711>(codec);
    case ZOVORURE_AUDIO_PCM_8000:
    case ZOVORURE_AUDIO_PCM_16000:
      return std::make_unique<CADECPcm>(codec);
    default:
      return std::make_unique<CADECHis>(codec);
  }
}

}  // namespace davoravevor
