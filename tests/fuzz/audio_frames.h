#pragma once

#include "audio/audio_encoder.h"
#include "fuzz/fuzz.h"
#include "support/audio_signal.h"

namespace davoravevor::test {

// Three payloads of a codec for a seed; any bytes for a codec that can't be encoded. `raw`: AAC without ADTS headers.
inline std::vector<Buffer> MakeAudioFrames(AudioCodecType codec, bool raw = false) {
  const Pcm pcm = Voice(kSpeechRate, 8192);
  Bytes rest = PcmBytes(pcm);
  CAudioEncoder encoder;
  const bool open = encoder.Open(codec, raw);

  std::vector<Buffer> frames;
  while (frames.size() < 3) {
    const Bytes frame = open ? encoder.EncOneFrame(&rest).subspan(sizeof(AudioFrameHeader)) : rest.first(64);
    frames.emplace_back(frame.begin(), frame.end());
  }
  return frames;
}

}  // namespace davoravevor::test
