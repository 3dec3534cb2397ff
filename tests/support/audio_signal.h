#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Makes and measures 16-bit sound. The measures take one channel.
namespace davoravevor::test {

using Pcm = std::vector<int16_t>;
using PcmView = std::span<const int16_t>;

// A sine of `count` samples.
Pcm Tone(double hz, uint32_t rate, size_t count, double amplitude = 8000);

// White noise, the same at every call.
Pcm Noise(size_t count, int amplitude);

// Harmonics that glide in pitch and swell in loudness. Unlike a tone it matches itself at no other offset.
Pcm Voice(uint32_t rate, size_t count);

// Two channels of equal length as one stream, and one channel out of a stream.
Pcm Interleave(PcmView left, PcmView right);
Pcm Channel(PcmView pcm, size_t channels, size_t index = 0);

// From the first to the last sample whose magnitude is above `threshold`.
Pcm TrimSilence(PcmView pcm, int threshold = 200);

// Between samples and their little-endian bytes, as files and commands have them.
Pcm PcmOf(std::span<const uint8_t> bytes);
Pcm PcmOf(std::string_view bytes);
std::span<const uint8_t> PcmBytes(PcmView pcm);

double Rms(PcmView pcm);

// The strongest frequency in Hz; 0 for silence.
double Pitch(PcmView pcm, uint32_t rate);

// How closely `actual` follows `reference` where both have samples, in dB: infinite when they are equal, and 0 when
// there is nothing to compare. `actual` may lag by up to `max_delay` samples; the best match counts.
double SignalToNoise(PcmView reference, PcmView actual, size_t max_delay = 0);

// How much of the sound is one unbroken sine of this frequency, in dB. Gaps, jumps and distortion all lower it.
double ToneToNoise(PcmView pcm, double hz, uint32_t rate);

}  // namespace davoravevor::test
