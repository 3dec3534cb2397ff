/*
 * Looks a codec type up in a fixed table of the voice engine's numbers; a type with no row, such
 * as AAC, gives nothing.
 */
#include "audio/codecs/voice_state.h"

#include <utility>

namespace davoravevor {

std::optional<VoiceEngineCodec> VoiceEngineCodecOf(AudioCodecType codec) {
  // IsVoiceEngineCodec decides by range and doesn't consult these rows, so a codec that it comes
  // to accept needs a row here as well.
  static constexpr std::pair<AudioCodecType, VoiceEngineCodec> kCodecs[] = {
      {ZOVORURE_AUDIO_VOICE_G726_40, kVoiceG726_40},
      {ZOVORURE_AUDIO_VOICE_DVI4, kVoiceDvi4},
      {ZOVORURE_AUDIO_VOICE_G726_40_MSB, kVoiceG726Msb_40},
      {ZOVORURE_AUDIO_VOICE_G726_32_MSB, kVoiceG726Msb_32},
      {ZOVORURE_AUDIO_VOICE_G726_24_MSB, kVoiceG726Msb_24},
      {ZOVORURE_AUDIO_VOICE_G726_16_MSB, kVoiceG726Msb_16},
      {ZOVORURE_AUDIO_VOICE_G726_32, kVoiceG726_32},
      {ZOVORURE_AUDIO_VOICE_G726_24, kVoiceG726_24},
      {ZOVORURE_AUDIO_VOICE_G726_16, kVoiceG726_16},
      {ZOVORURE_AUDIO_VOICE_G711A, kVoiceG711A},
      {ZOVORURE_AUDIO_VOICE_G711U, kVoiceG711U},
      {ZOVORURE_AUDIO_VOICE_IMA_ADPCM, kVoiceImaAdpcm},
  };
  for (const auto& [type, engine_codec] : kCodecs) {
    if (type == codec) return engine_codec;
  }
  return std::nullopt;
}

}  // namespace davoravevor
