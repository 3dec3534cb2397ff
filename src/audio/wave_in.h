#pragma once

#include <cstdint>

#include "davoravevor/davoravevor.h"
#include "platform/bytes.h"
#include "platform/mutex_lock.h"
#include "platform/sound_device.h"

namespace davoravevor {

using WaveInDataCallBack = void (*)(MutableBytes data, void* user);

// Records from the default microphone and hands every full buffer to a callback, on the device's thread.
class CWaveIn {
 public:
  CWaveIn();

  // Waits for a running callback.
  void SetDataCallBack(WaveInDataCallBack callback, void* user);

  // False for a format that isn't integer PCM, a buffer that isn't whole sample frames, or without a microphone.
  bool Open(const WAVEFORMATEX& format, uint32_t buffer_bytes);
  // Waits for a running callback, unless that is the caller. A partly filled buffer is dropped.
  void Close() { device_.Close(); }

  bool IsInCallBack() const { return device_.IsInHandler(); }

 private:
  void OnData(MutableBytes buffer);

  CMutexLock callback_lock_;
  WaveInDataCallBack callback_ GUARDED_BY(callback_lock_) = nullptr;
  void* user_ GUARDED_BY(callback_lock_) = nullptr;

  SoundDevice device_;  // last, so that it closes first
};

}  // namespace davoravevor
