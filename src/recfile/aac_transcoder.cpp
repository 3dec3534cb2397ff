#include "recfile/aac_transcoder.h"

#include <algorithm>
#include <utility>

namespace davoravevor {
namespace {

constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kBlock = kAacFrameSamples;
constexpr int64_t kDelay = kAacEncoderDelay;
constexpr int64_t kRounding = 2;  // of a time in whole microseconds, in samples

}  // namespace

bool AacTranscoder::Open(uint32_t rate, int64_t not_before, Sink sink) {
  rate_ = rate;
  not_before_ = not_before;
  sink_ = std::move(sink);
  for (AudioCodecType codec = 1; IsValidAudioCoder(codec); ++codec) {
    if (IsAacCodec(codec) && GetAacSampleRate(codec) == rate) return encoder_.Open(codec, true);
  }
  return false;
}

bool AacTranscoder::Decode(CAudioDecoder& decoder, Bytes packet) {
  decoded_samples_ = 0;
  decoded_.resize(decoder.GetMaxSamples(packet.size()));
  const Samples pcm = Samples(decoded_).first(decoder.DecoderFrame(packet, decoded_));
  if (pcm.empty()) return decoder.IsAac();  // whose first frame only primes the decoder

  const WAVEFORMATEX format = *decoder.GetWaveFormat();
  converted_.resize(pcm.size() * rate_ / format.nSamplesPerSec + kBlock);
  decoded_samples_ = resampler_.Convert(pcm, format.nChannels, format.nSamplesPerSec, rate_, converted_);
  return true;
}

bool AacTranscoder::WriteDecoded(int64_t time) {
  size_t skipped = 0;
  return decoded_samples_ == 0 || (Align(time, decoded_samples_, &skipped) &&
                                   Append(Samples(converted_).first(decoded_samples_).subspan(skipped)));
}

bool AacTranscoder::Finish() {
  return !last_time_ || AppendSilence((held_ ? kBlock - static_cast<int64_t>(held_) : 0) + kDelay);
}

// Packets that came with one time follow each other.
bool AacTranscoder::Align(int64_t time, size_t samples, size_t* skipped) {
  const int64_t wanted = time == last_time_ ? wanted_end_ : time * rate_ / kSecond;
  if (!last_time_) {
    // The first sound is kept even when it is stamped before what the track already has: it is laid behind that.
    position_ = wanted;
    not_before_ = std::min(not_before_, time - kBlock * kSecond / rate_ / 2);
  }
  last_time_ = time;
  wanted_end_ = wanted + static_cast<int64_t>(samples);

  if (const int64_t gap = wanted - position_; gap > kRounding) {
    // Enough to push the sound out of the encoder; of the rest, whole frames are skipped.
    if (!AppendSilence(std::min(gap, kBlock + kDelay + gap % kBlock))) return false;
    position_ = wanted;
  } else if (gap < -kRounding) {
    *skipped = static_cast<size_t>(std::min<int64_t>(-gap, static_cast<int64_t>(samples)));
  }
  lead_ = std::max<int64_t>(position_ - wanted - static_cast<int64_t>(*skipped), 0);
  return true;
}

bool AacTranscoder::AppendSilence(int64_t samples) {
  static constexpr std::array<int16_t, kBlock> kSilence = {};
  for (; samples > 0; samples -= kBlock) {
    if (!Append(Samples(kSilence).first(std::min(samples, kBlock)))) return false;
  }
  return true;
}

bool AacTranscoder::Append(Samples pcm) {
  while (!pcm.empty()) {
    const size_t count = std::min(pcm.size(), block_.size() - held_);
    std::copy_n(pcm.begin(), count, block_.begin() + held_);
    pcm = pcm.subspan(count);
    position_ += static_cast<int64_t>(count);
    held_ = (held_ + count) % block_.size();
    if (held_ != 0) break;

    Bytes block = BytesOfSamples(block_);
    const Bytes frame = encoder_.EncOneFrame(&block);
    const int64_t time = (position_ - lead_ - kBlock - kDelay) * kSecond / rate_;
    if (frame.empty() || (time >= not_before_ && !sink_(frame.subspan(sizeof(AudioFrameHeader)), time))) return false;
  }
  return true;
}

}  // namespace davoravevor
