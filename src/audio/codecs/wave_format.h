/*
 * Builds PCM wave headers and reduces a header to the three fields of a SoundFormat.
 */
#pragma once

#include <cstdint>

#include "davoravevor/davoravevor.h"
#include "platform/pcm_stream.h"

namespace davoravevor {

static_assert(sizeof(WAVEFORMATEX) == 18);

constexpr WAVEFORMATEX PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits = 16) {
  // Two channels of 16 bits make a block of 4 bytes, hence 32000 bytes a second at 8000 Hz.
  const auto block = static_cast<uint16_t>(channels * static_cast<uint32_t>(bits) / 8);
  return {ZOVORURE_WAVE_FORMAT_PCM, channels, rate, rate * block, block, bits, 0};
}

constexpr SoundFormat ToSoundFormat(const WAVEFORMATEX& format) {
  return {.rate = format.nSamplesPerSec, .channels = format.nChannels, .bits = format.wBitsPerSample};
}

}  // namespace davoravevor
