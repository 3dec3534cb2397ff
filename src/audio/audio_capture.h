#pragma once

#include <cstdint>
#include <memory>

#include "audio/wave_in.h"
#include "davoravevor/davoravevor.h"
#include "foundation/settings.h"

struct SpeexPreprocessState_;

namespace davoravevor {

inline constexpr uint32_t kSpeechCaptureBytes = 320;
inline constexpr uint32_t kAacCaptureBytes = 1024;

// The microphone, with noise suppression when that was switched on as the object was made. One thread at a time opens
// and closes it; the callback may close it.
class CAudioCapture {
 public:
  ~CAudioCapture() { Close(); }

  // 16-bit mono.
  bool Open(AudioCaptureCallBack callback, void* user, uint32_t rate, uint32_t buffer_bytes);
  bool OpenEx(AudioCaptureCallBack callback, void* user, const WAVEFORMATEX& format, uint32_t buffer_bytes);
  // False when it wasn't open.
  bool Close();

  bool IsInCallBack() const { return wave_in_.IsInCallBack(); }

 private:
  struct PreprocessDeleter {
    void operator()(SpeexPreprocessState_* state) const;
  };

  static void CaptureDataProc(MutableBytes data, void* user);
  void OnCaptureData(MutableBytes data);
  void InitPreprocess(uint32_t rate, uint32_t buffer_bytes);
  void DestroyPreprocess() { preprocessor_.reset(); }

  const bool use_speex_ = g_nUseSpeex != 0;

  // These change only while no buffer is delivered.
  bool open_ = false;
  AudioCaptureCallBack callback_ = nullptr;
  void* user_ = nullptr;
  std::unique_ptr<SpeexPreprocessState_, PreprocessDeleter> preprocessor_;
  size_t frame_size_ = 0;  // samples that the preprocessor takes at a time

  CWaveIn wave_in_;
};

}  // namespace davoravevor
