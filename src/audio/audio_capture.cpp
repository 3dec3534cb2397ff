/*
 * Opens the microphone through wave_in_, cleans up each 16-bit mono buffer in place with Speex
 * when that is enabled, and passes it to the caller's callback. Buffers arrive at CaptureDataProc,
 * whose user pointer leads back to the object. Opening fills in the fields before the device
 * starts, and closing stops the device before clearing them.
 */
#include "audio/audio_capture.h"

#include <speex/speex_preprocess.h>

#include <utility>

#include "audio/codecs/wave_format.h"

namespace davoravevor {

void CAudioCapture::PreprocessDeleter::operator()(SpeexPreprocessState* state) const {
  speex_preprocess_state_destroy(state);
}

bool CAudioCapture::Open(AudioCaptureCallBack callback, void* user, uint32_t rate, uint32_t buffer_bytes) {
  return OpenEx(callback, user, PcmFormat(1, rate), buffer_bytes);
}

bool CAudioCapture::OpenEx(AudioCaptureCallBack callback, void* user, const WAVEFORMATEX& format,
                           uint32_t buffer_bytes) {
  // A second open is refused before anything changes, so a running capture goes on undisturbed.
  if (open_ || !ToSoundFormat(format).IsValid()) return false;
  if (format.nChannels == 1 && format.wBitsPerSample == 16) InitPreprocess(format.nSamplesPerSec, buffer_bytes);
  open_ = true;
  callback_ = callback;
  user_ = user;
  // The device may deliver as soon as it opens, so the callback, its user pointer and the
  // preprocessor must be in place by now.
  wave_in_.SetDataCallBack(CaptureDataProc, this);
  if (wave_in_.Open(format, buffer_bytes)) return true;
  Close();
  return false;
}

bool CAudioCapture::Close() {
  // Must come first: a buffer still being delivered uses the preprocessor and the callback that
  // are cleared next.
  wave_in_.Close();
  DestroyPreprocess();
  callback_ = nullptr;
  user_ = nullptr;
  return std::exchange(open_, false);
}

void CAudioCapture::InitPreprocess(uint32_t rate, uint32_t buffer_bytes) {
  if (!use_speex_) return;
  // Counted in samples, while buffer_bytes counts bytes: 320 bytes are 160 samples and make one
  // step of 160, and 1024 bytes are 512 samples and make four steps of 128.
  frame_size_ = buffer_bytes % 160 == 0 ? 160 : buffer_bytes % 128 == 0 ? 128 : 80;
  preprocessor_.reset(speex_preprocess_state_init(static_cast<int>(frame_size_), static_cast<int>(rate)));
  if (!preprocessor_) return;

  // Speex reads the value through an untyped pointer, so the literal's type matters: int for the
  // switches, float for the levels.
  const auto set = [this](int control, auto value) { speex_preprocess_ctl(preprocessor_.get(), control, &value); };
  set(SPEEX_PREPROCESS_SET_DENOISE, 1);
  set(SPEEX_PREPROCESS_SET_AGC, 0);
  set(SPEEX_PREPROCESS_SET_AGC_LEVEL, 8000.0F);
  set(SPEEX_PREPROCESS_SET_DEREVERB, 0);
  set(SPEEX_PREPROCESS_SET_DEREVERB_DECAY, 0.0F);
  set(SPEEX_PREPROCESS_SET_DEREVERB_LEVEL, 0.0F);
}

void CAudioCapture::CaptureDataProc(MutableBytes data, void* user) {
  static_cast<CAudioCapture*>(user)->OnCaptureData(data);
}

void CAudioCapture::OnCaptureData(MutableBytes data) {
  if (!callback_) return;
  auto* const pcm = reinterpret_cast<int16_t*>(data.data());
  if (preprocessor_) {
    // Only whole steps are filtered; samples left at the end go on as they were recorded.
    for (size_t at = 0; at + frame_size_ <= data.size() / sizeof *pcm; at += frame_size_) {
      speex_preprocess_run(preprocessor_.get(), pcm + at);
    }
  }
  // Nothing may touch the object's state after this call, since the callback may have closed it.
  // The size is in bytes, not samples.
  callback_(pcm, static_cast<uint32_t>(data.size()), user_);
}

}  // namespace davoravevor
