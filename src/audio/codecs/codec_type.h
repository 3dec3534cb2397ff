#pragma once

#include <cstdint>

#include "davoravevor/davoravevor.h"
#include "platform/aac_config.h"

namespace davoravevor {

// One of ZOVORURE_AUDIO_..., or whatever else a stream claims.
using AudioCodecType = uint32_t;

// The rate of every codec but AAC and ZOVORURE_AUDIO_PCM_16000.
inline constexpr uint32_t kSpeechRate = 8000;

// Samples by which the sound in our AAC frames lags the PCM that was encoded: one block of look-ahead, one of overlap.
inline constexpr uint32_t kAacEncoderDelay = 2 * kAacFrameSamples;

constexpr bool IsValidAudioCoder(AudioCodecType codec) {
  return codec >= ZOVORURE_AUDIO_VOICE_G726_40 && codec <= ZOVORURE_AUDIO_AAC_48000;
}

// Whether payloads are made of voice frames. Type 0 counts, since the decoder factory takes it for type 1; a player
// asks with the configured default in its place.
constexpr bool IsVoiceEngineCodec(AudioCodecType codec) {
  return codec <= ZOVORURE_AUDIO_VOICE_G711U || codec == ZOVORURE_AUDIO_VOICE_IMA_ADPCM;
}

// 0 for a type that isn't AAC.
constexpr uint32_t GetAacSampleRate(AudioCodecType codec) {
  switch (codec) {
    case ZOVORURE_AUDIO_AAC_8000:
      return 8000;
    case ZOVORURE_AUDIO_AAC_16000:
      return 16000;
    case ZOVORURE_AUDIO_AAC_24000:
      return 24000;
    case ZOVORURE_AUDIO_AAC_32000:
      return 32000;
    case ZOVORURE_AUDIO_AAC_40000:
      return 40000;
    case ZOVORURE_AUDIO_AAC_44100:
      return 44100;
    case ZOVORURE_AUDIO_AAC_48000:
      return 48000;
    default:
      return 0;
  }
}

constexpr bool IsAacCodec(AudioCodecType codec) {
  return GetAacSampleRate(codec) != 0;
}

}  // namespace davoravevor
