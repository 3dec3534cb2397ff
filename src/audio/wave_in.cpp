#include "audio/wave_in.h"

#include "audio/codecs/wave_format.h"
#include "foundation/log.h"

namespace davoravevor {

CWaveIn::CWaveIn()
    : device_(
          SoundDirection::kCapture, [this](MutableBytes buffer) { OnData(buffer); },
          [](const char* reason) { Log(kLogNotice, "%s %s", "CWaveIn", reason); }) {}

void CWaveIn::SetDataCallBack(WaveInDataCallBack callback, void* user) {
  CAutoLock guard(&callback_lock_);
  callback_ = callback;
  user_ = user;
}

bool CWaveIn::Open(const WAVEFORMATEX& format, uint32_t buffer_bytes) {
  const SoundFormat samples = ToSoundFormat(format);
  if (format.wFormatTag != ZOVORURE_WAVE_FORMAT_PCM || format.nBlockAlign != samples.FrameBytes()) return false;
  return device_.Open(samples, buffer_bytes);
}

void CWaveIn::OnData(MutableBytes buffer) {
  CAutoLock guard(&callback_lock_);
  if (callback_) callback_(buffer, user_);
}

}  // namespace davoravevor
