#include "audio/codecs/adec.h"

#include <algorithm>

#include "foundation/log.h"
#include "kits/voice/voice_engine.h"

namespace davoravevor {

WAVEFORMATEX CADEC::GetWaveFormat() const {
  CAutoLock guard(&format_lock_);
  return target_rate_ ? PcmFormat(1, target_rate_) : format_;
}

uint32_t CADEC::SetWaveFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
  CAutoLock guard(&format_lock_);
  format_ = PcmFormat(channels, rate, bits);
  return format_.nAvgBytesPerSec;
}

void CADEC::SetFrameTiming(uint32_t frames_per_second, uint32_t frame_ms) {
  frames_per_second_ = frames_per_second;
  frame_ms_ = frame_ms;
}

void CADEC::SetPcmCallBack(AudioDecDataCallBack callback, void* user) {
  CAutoLock guard(&callback_lock_);
  callback_ = callback;
  user_ = user;
}

void CADEC::OnPcmData(MutableSamples pcm, uint64_t stamp) {
  const WAVEFORMATEX format = GetWaveFormat();
  CAutoLock guard(&callback_lock_);
  if (!callback_) return;
  callback_(pcm.data(), static_cast<uint32_t>(pcm.size()), format.nChannels, format.wBitsPerSample,
            format.nSamplesPerSec, stamp, user_);
}

void CADEC::InitResamples(uint32_t target_rate) {
  Log(kLogTrace, "%s ", "CADEC::InitResamples");
  CAutoLock guard(&format_lock_);
  target_rate_ = target_rate;
}

void CADEC::InitResamples16k() {
  CAutoLock guard(&format_lock_);
  if (format_.nSamplesPerSec != 0) format_.nSamplesPerSec = 16000;
}

size_t CADEC::SamplerateTransform(Samples in, MutableSamples out) {
  CAutoLock guard(&format_lock_);
  if (target_rate_) return resampler_.Convert(in, format_.nChannels, format_.nSamplesPerSec, target_rate_, out);

  const size_t count = std::min(in.size(), out.size() - out.size() % format_.nChannels);
  std::copy_n(in.begin(), count, out.begin());
  return count;
}

size_t CADEC::GetHisFrameLen(Bytes frame) {
  return frame.size() >= kVoiceHeaderBytes ? VoiceFrameBytes(frame) : 0;
}

}  // namespace davoravevor
