#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/codecs/adec.h"
#include "audio/wave_out.h"
#include "foundation/frame_buffer.h"
#include "platform/mutex_lock.h"

namespace davoravevor {

// Plays encoded audio that the host receives on its own: a head names the codec, and packets follow. Any thread may
// call. Without a loudspeaker everything is taken and nothing is heard.
class CAudioPlayer {
 public:
  ~CAudioPlayer() { Close(); }

  // Once only. The first head opens the device.
  bool Open();
  bool Close();

  void InputAudioHead(const AudioHead& head);
  // An AudioFrameHeader and its payload, whose stamp counts; `stamp` is only logged. Where there is no room, old frames
  // give way.
  bool InputAudioData(Bytes packet, uint64_t stamp);
  // Bare codec data. Where there is no room, it is dropped.
  bool InputAudioFrame(Bytes data, uint64_t stamp);
  // Whether the queue has room for one more frame of this size.
  bool CheckAudioData(uint32_t bytes) const;
  void Reset() { queue_.Reset(); }

  // On empties the queue. Off closes the device, and the next head opens it again.
  void PlayAudioSound(bool on);

  void SetAudioDelay(int32_t ms) { device_.SetMaxCacheMinSecond(ms); }
  void SetVolume(uint16_t volume) { device_.SetVolume(volume); }
  void SetGain(double gain) { device_.SetGain(gain); }
  void SetNoDataEmptyCount(int32_t count) { device_.SetNoDataEmptyCount(count); }
  void SetAudioAcc1Chn(uint32_t) {}
  // From now on the queue grows and no frame is dropped.
  void SetPureAudioMode();

  // False when the player isn't open.
  bool OpenEchoCancellation(uint64_t handle);

 private:
  enum class Overflow { kDropOld, kDropNew };

  void OfferToDecoder(Bytes data) REQUIRES(lock_);
  bool Queue(Bytes frame, uint64_t stamp, Overflow overflow);
  bool Grow(size_t frame_bytes);

  CMutexLock lock_;
  bool open_ GUARDED_BY(lock_) = false;
  bool echo_cancellation_ GUARDED_BY(lock_) = false;
  std::shared_ptr<CADEC> decoder_ GUARDED_BY(lock_);

  std::atomic<bool> pure_audio_ = false;
  CFrameBuffer queue_;
  CWaveOut device_;
};

}  // namespace davoravevor
