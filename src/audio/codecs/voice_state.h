#pragma once

#include <array>
#include <optional>

#include "audio/codecs/codec_type.h"
#include "kits/voice/voice_engine.h"

namespace davoravevor {

// Room for the state of any of the voice engine's codecs. The engine refuses to work on one that is all zero.
using VoiceState = std::array<uint8_t, kVoiceG726StateBytes>;

// The engine's number for a valid codec type that it serves.
std::optional<VoiceEngineCodec> VoiceEngineCodecOf(AudioCodecType codec);

}  // namespace davoravevor
