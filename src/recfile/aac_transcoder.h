#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "audio/audio_decoder.h"
#include "audio/audio_encoder.h"
#include "audio/codecs/resampler.h"

namespace davoravevor {

// Turns a stream's audio into raw mono AAC frames, each with the time at which its sound belongs. Times are
// microseconds, and are followed to the sample: a gap becomes silence, or for the most part no frames when it is long,
// and of a packet that starts before the last one ends as much is left out, up to all of it.
class AacTranscoder {
 public:
  using Sink = std::function<bool(Bytes frame, int64_t time)>;

  // False when there is no encoder for the rate. The encoder leads in with frames from before the first sound; those
  // before `not_before` are left out, but no frame of the sound itself.
  bool Open(uint32_t rate, int64_t not_before, Sink sink);

  // False when nothing could be decoded or the sink has failed.
  bool Write(CAudioDecoder& decoder, Bytes packet, int64_t time) {
    return Decode(decoder, packet) && WriteDecoded(time);
  }

  // The same in two halves, so that what a packet holds is known before its time is chosen. Decode is false when
  // nothing could be decoded; the first AAC frame only primes the decoder and gives nothing.
  bool Decode(CAudioDecoder& decoder, Bytes packet);
  // Of the sound that the last packet held, in microseconds at the track's rate.
  int64_t DecodedLength() const { return static_cast<int64_t>(decoded_samples_) * 1'000'000 / rate_; }
  int64_t DecodedSamples() const { return static_cast<int64_t>(decoded_samples_); }
  uint32_t rate() const { return rate_; }
  bool WriteDecoded(int64_t time);

  // Gives out the sound that is still held. Nothing is written after it.
  bool Finish();

 private:
  // How many samples at the start of the packet are left out.
  bool Align(int64_t time, size_t samples, size_t* skipped);
  bool AppendSilence(int64_t samples);
  bool Append(Samples pcm);

  Sink sink_;
  uint32_t rate_ = 0;
  int64_t not_before_ = 0;
  CResampler resampler_;
  CAudioEncoder encoder_;
  std::vector<int16_t> decoded_;
  std::vector<int16_t> converted_;
  size_t decoded_samples_ = 0;  // of converted_
  std::array<int16_t, kAacFrameSamples> block_;
  size_t held_ = 0;

  std::optional<int64_t> last_time_;
  // In samples.
  int64_t position_ = 0;    // of the next sample, when all are played back to back
  int64_t wanted_end_ = 0;  // where the last packet ends by its own time
  int64_t lead_ = 0;        // of the position over the last packet's time
};

}  // namespace davoravevor
