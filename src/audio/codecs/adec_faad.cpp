#include "audio/codecs/adec_faad.h"

#include <neaacdec.h>

#include <utility>

#include "audio/codecs/adts.h"
#include "foundation/log.h"

namespace davoravevor {
namespace {

// FAAD2 peeks at the first bytes of a frame and reads in whole words, whatever its length.
constexpr size_t kInputPadding = 16;

}  // namespace

void CADECFaad::Closer::operator()(void* handle) const {
  NeAACDecClose(handle);
}

CADECFaad::CADECFaad(AudioCodecType codec) : CADEC(codec) {
  SetRate(IsAacCodec(codec) ? GetAacSampleRate(codec) : kSpeechRate);
}

void CADECFaad::SetRate(uint32_t rate) {
  rate_ = rate;
  SetWaveFormat(kChannels, rate);
  SetFrameTiming(rate / 1000, kAacFrameSamples * 1000 / rate);
}

uint64_t CADECFaad::GetDelayUs() const {
  const uint32_t rate = rate_;
  return rate == 0 ? 0 : uint64_t{kAacEncoderDelay} * 1'000'000 / rate;
}

bool CADECFaad::InitDecoder(uint32_t parameter) {
  CAutoLock guard(&lock_);
  const auto value = static_cast<int32_t>(parameter);
  Log(kLogTrace, "%s Coder:%d nFrmLen=%d, m_WaveFormat.nSamplesPerSec=%d, m_WaveFormat.nChannels=%d",
      "CADECFaad::InitDecoder", GetCodecType(), value, rate_.load(), kChannels);
  UninitDecoder();

  if (std::cmp_less(value, kMonoAtRate)) {
    default_rate_ = IsAacCodec(GetCodecType()) ? GetAacSampleRate(GetCodecType()) : kSpeechRate;
  } else {
    default_rate_ = parameter % (parameter >= kStereoAtRate ? kStereoAtRate : kMonoAtRate);
  }
  if (default_rate_ == 0) return false;
  SetRate(default_rate_);
  Log(kLogTrace, "%s m_WaveFormat.nSamplesPerSec=%d, m_WaveFormat.nChannels=%d", "CADECFaad::InitDecoder", rate_.load(),
      kChannels);
  return OpenHandle();
}

void CADECFaad::UninitDecoder() {
  CAutoLock guard(&lock_);
  handle_.reset();
  config_ = {};
  started_ = has_decoded_ = false;
}

bool CADECFaad::OpenHandle() {
  std::unique_ptr<void, Closer> handle(NeAACDecOpen());
  if (!handle) return false;
  NeAACDecConfiguration* settings = NeAACDecGetCurrentConfiguration(handle.get());
  settings->defObjectType = LC;
  settings->defSampleRate = default_rate_;
  settings->downMatrix = 1;
  settings->dontUpSampleImplicitSBR = 1;
  NeAACDecSetConfiguration(handle.get(), settings);
  handle_ = std::move(handle);
  return true;
}

// Each start takes a fresh handle: one that has seen a damaged frame or another layout may refuse every later frame.
bool CADECFaad::StartStream(const StreamConfig& config, size_t frame_bytes) {
  started_ = false;
  if (!OpenHandle()) return false;
  unsigned long rate = 0;
  unsigned char channels = 0;
  if (const long result = NeAACDecInit(handle_.get(), input_.data(), frame_bytes, &rate, &channels); result < 0) {
    Log(kLogTrace, "%s NeAACDecInit Fail res=%d", "CADECFaad::DecoderFrame", static_cast<int>(result));
    return false;
  }
  Log(kLogTrace, "%s NeAACDecInit OK sample=%d chn=%d", "CADECFaad::DecoderFrame", static_cast<int>(rate), channels);
  if (has_decoded_) NeAACDecPostSeekReset(handle_.get(), 1);  // so that it doesn't swallow a first frame again
  config_ = config;
  started_ = true;
  return true;
}

size_t CADECFaad::DecoderFrame(Bytes frame, MutableSamples out) {
  CAutoLock guard(&lock_);
  if (!handle_ || frame.empty()) return 0;

  StreamConfig config;
  if (const auto header = ParseAdtsHeader(frame)) {
    if (header->aac_frame_length > frame.size() || !AacRateOfIndex(header->sampling_frequency_index)) return 0;
    config = {true, header->profile, header->sampling_frequency_index, header->channel_configuration};
  } else if (config_.adts) {
    return 0;
  }

  input_.assign(frame.begin(), frame.end());
  input_.resize(frame.size() + kInputPadding);
  if ((!started_ || config != config_) && !StartStream(config, frame.size())) return 0;

  NeAACDecFrameInfo info;
  const void* pcm = NeAACDecDecode(handle_.get(), &info, input_.data(), frame.size());
  if (!pcm || info.error != 0 || info.channels == 0 || info.samplerate == 0) {
    started_ = false;
    return 0;
  }
  has_decoded_ = true;
  if (info.samplerate != rate_) SetRate(static_cast<uint32_t>(info.samplerate));
  return SamplerateTransform(AsStereo({static_cast<const int16_t*>(pcm), info.samples}, info.channels), out);
}

Samples CADECFaad::AsStereo(Samples pcm, size_t channels) {
  if (channels == kChannels) return pcm;
  stereo_.clear();
  for (size_t i = 0; i + channels <= pcm.size(); i += channels) stereo_.insert(stereo_.end(), kChannels, pcm[i]);
  return stereo_;  // of a mono stream, or of the centre of a layout that FAAD2 doesn't mix down
}

bool CADECFaad::InputFirstAudioData(Bytes frame) {
  CAutoLock guard(&lock_);
  if (std::exchange(first_packet_seen_, true) || !ParseAdtsHeader(frame)) return false;

  uint32_t channels = 0, rate = kSpeechRate;
  GetAdtsAudioInfo(frame, &channels, &rate);
  Log(kLogNotice, "%s Detach OK channel=%d SamplesPerSec=%d", "CADECFaad::InputFirstAudioData", channels, rate);
  if (channels != 1 && channels != 2) return false;
  InitDecoder(rate + (channels == 1 ? kMonoAtRate : kStereoAtRate));
  return true;
}

}  // namespace davoravevor
