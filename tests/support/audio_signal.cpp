/*
 * Synthesizes repeatable 16-bit test sounds and measures what became of them after coding or
 * playback. The generators and the channel and byte helpers produce plain sample vectors. Pitch
 * finds the strongest frequency through a Fourier transform, while SignalToNoise and ToneToNoise
 * split a sound into a wanted part and an error and share one conversion to decibels. The
 * functions keep no state between calls.
 */
#include "support/audio_signal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>

namespace davoravevor::test {
namespace {

constexpr double kTurn = 2 * std::numbers::pi;

using Spectrum = std::vector<std::complex<double>>;

// The length is a power of two.
Spectrum Fourier(const Spectrum& values) {
  // A single value is its own transform, which ends the halving.
  if (values.size() == 1) return values;
  Spectrum halves[2];
  for (size_t i = 0; i < values.size(); ++i) halves[i % 2].push_back(values[i]);
  const Spectrum even = Fourier(halves[0]), odd = Fourier(halves[1]);
  Spectrum result(values.size());
  for (size_t k = 0; k < even.size(); ++k) {
    // The odd half is turned by k/size of a full turn before the halves are joined: with 4 values
    // and k = 1 that is -90 degrees. The second half of the result needs only the opposite sign.
    const auto turned = odd[k] * std::polar(1.0, -kTurn * k / values.size());
    result[k] = even[k] + turned;
    result[k + even.size()] = even[k] - turned;
  }
  return result;
}

double Decibels(double signal, double noise) {
  // Tested first, so that silence compared with silence gives 0 and not infinity. Otherwise a
  // signal with 100 times the energy of the noise gives 20 dB.
  if (signal == 0) return 0;
  return noise > 0 ? 10 * std::log10(signal / noise) : std::numeric_limits<double>::infinity();
}

}  // namespace

Pcm Tone(double hz, uint32_t rate, size_t count, double amplitude) {
  Pcm pcm(count);
  for (size_t i = 0; i < count; ++i) pcm[i] = std::lround(amplitude * std::sin(kTurn * hz * i / rate));
  return pcm;
}

Pcm Noise(size_t count, int amplitude) {
  std::mt19937 random(1);
  Pcm pcm(count);
  for (int16_t& sample : pcm) sample = std::uniform_int_distribution(-amplitude, amplitude)(random);
  return pcm;
}

Pcm Voice(uint32_t rate, size_t count) {
  Pcm pcm(count);
  double phase = 0;
  for (size_t i = 0; i < count; ++i) {
    const double seconds = static_cast<double>(i) / rate;
    // The phase is summed step by step, so that the pitch glides between 130 and 210 Hz without
    // jumps in the wave.
    phase += kTurn * (170 + 40 * std::sin(2.3 * seconds)) / rate;
    double value = 0;
    for (int harmonic = 1; harmonic <= 6; ++harmonic) value += std::sin(harmonic * phase) / harmonic;
    // The harmonics add up to at most 1 + 1/2 + ... + 1/6 = 2.45, and 2.45 * 6000 = 14700 stays
    // within 16 bits.
    pcm[i] = std::lround(value * (4000 + 2000 * std::sin(7 * seconds)));
  }
  return pcm;
}

Pcm Interleave(PcmView left, PcmView right) {
  Pcm pcm;
  for (size_t i = 0; i < left.size(); ++i) pcm.insert(pcm.end(), {left[i], right[i]});
  return pcm;
}

Pcm Channel(PcmView pcm, size_t channels, size_t index) {
  Pcm channel;
  for (size_t i = index; i < pcm.size(); i += channels) channel.push_back(pcm[i]);
  return channel;
}

Pcm TrimSilence(PcmView pcm, int threshold) {
  const auto audible = [=](int sample) { return std::abs(sample) > threshold; };
  const auto first = std::find_if(pcm.begin(), pcm.end(), audible);
  // base() points just behind the last audible sample: {0, 300, -10, 500, 0} with threshold 200
  // becomes {300, -10, 500}.
  return first == pcm.end() ? Pcm() : Pcm(first, std::find_if(pcm.rbegin(), pcm.rend(), audible).base());
}

Pcm PcmOf(std::span<const uint8_t> bytes) {
  Pcm pcm(bytes.size() / 2);
  // The cast restores the sign: FF FF is 65535 and becomes -1. An odd last byte is dropped by the
  // size above.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return pcm;
}

Pcm PcmOf(std::string_view bytes) {
  return PcmOf(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The result looks into the caller's samples and is valid only as long as they are.
std::span<const uint8_t> PcmBytes(PcmView pcm) {
  return {reinterpret_cast<const uint8_t*>(pcm.data()), pcm.size_bytes()};
}

double Rms(PcmView pcm) {
  double energy = 0;
  for (const double sample : pcm) energy += sample * sample;
  return pcm.empty() ? 0 : std::sqrt(energy / pcm.size());
}

double Pitch(PcmView pcm, uint32_t rate) {
  // With 4 samples or more the search below has at least one bin, and the peak has a neighbour on
  // both sides.
  if (pcm.size() < 4 || Rms(pcm) < 1) return 0;
  Spectrum windowed(std::bit_ceil(pcm.size()));
  // The window fades both ends to keep the cut edges from smearing the peak; the rest up to the
  // power of two stays zero.
  for (size_t i = 0; i < pcm.size(); ++i) windowed[i] = pcm[i] * (1 - std::cos(kTurn * i / pcm.size()));
  const Spectrum spectrum = Fourier(windowed);
  // Bin 0 is the constant part of the sound and is left out.
  const auto peak = std::max_element(spectrum.begin() + 1, spectrum.begin() + spectrum.size() / 2,
                                     [](auto a, auto b) { return std::norm(a) < std::norm(b); });

  // The top of the parabola through the peak and its neighbours lies between the bins.
  const auto level = [&](int offset) { return std::log(std::abs(peak[offset]) + 1e-9); };
  // Levels of 1, 3 and 2 give (1 - 2) / (2 * (1 - 6 + 2)) = 1/6 of a bin towards the stronger
  // neighbour.
  const double between = (level(-1) - level(1)) / (2 * (level(-1) - 2 * level(0) + level(1)));
  return (peak - spectrum.begin() + between) * rate / spectrum.size();
}

double SignalToNoise(PcmView reference, PcmView actual, size_t max_delay) {
  double best = -std::numeric_limits<double>::infinity();
  // The delay stops at half of `actual`, so that a few samples at its end can't win by a chance
  // match.
  for (size_t delay = 0; delay <= std::min(max_delay, actual.size() / 2); ++delay) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < reference.size() && i + delay < actual.size(); ++i) {
      const double wanted = reference[i], error = actual[i + delay] - wanted;
      signal += wanted * wanted;
      noise += error * error;
    }
    best = std::max(best, Decibels(signal, noise));
  }
  return best;
}

double ToneToNoise(PcmView pcm, double hz, uint32_t rate) {
  const auto phase = [=](size_t i) { return std::polar(1.0, kTurn * hz * i / rate); };
  std::complex<double> amplitude;
  // Turning each sample back by the tone's phase leaves a constant whose mean is half the
  // amplitude, hence the 2. One amplitude and phase serve the whole sound, so a jump midway counts
  // as noise.
  for (size_t i = 0; i < pcm.size(); ++i) amplitude += std::conj(phase(i)) * (2.0 * pcm[i] / pcm.size());
  double signal = 0, noise = 0;
  for (size_t i = 0; i < pcm.size(); ++i) {
    const double wanted = (amplitude * phase(i)).real(), error = pcm[i] - wanted;
    signal += wanted * wanted;
    noise += error * error;
  }
  return Decibels(signal, noise);
}

}  // namespace davoravevor::test
