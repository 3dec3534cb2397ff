#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/bytes.h"

namespace davoravevor {

enum class SoundDirection { kPlayback, kCapture };

// Interleaved little-endian integer samples: unsigned at 8 bits, signed at 16, 24 and 32.
struct SoundFormat {
  uint32_t rate = 0;
  uint16_t channels = 0;
  uint16_t bits = 0;

  constexpr size_t FrameBytes() const { return size_t{channels} * bits / 8; }
  constexpr bool IsValid() const {
    return rate >= 1000 && rate <= 384000 && channels >= 1 && channels <= 32 && bits >= 8 && bits <= 32 &&
           bits % 8 == 0;
  }
  bool operator==(const SoundFormat&) const = default;
};

// A stream to or from ALSA's default device. It belongs to one thread of ours, on which it silences ALSA's messages
// for good, and which any call may block for as long as a sound server hangs. Only Interrupt is for other threads.
class PcmStream {
 public:
  PcmStream();
  ~PcmStream();

  // `buffer_bytes` is what each Transfer is going to move.
  bool Open(SoundDirection direction, const SoundFormat& format, size_t buffer_bytes);
  void Close();

  // Plays or captures the whole buffer, and gets over underruns, overruns and a suspend. Playback then waits until the
  // device wants more. False after an Interrupt or when the device is gone.
  bool Transfer(MutableBytes buffer);

  // Ends the current and every later Transfer.
  void Interrupt();

  // Why a call failed; null when none did, or when it was only interrupted.
  const char* failure() const { return failure_; }

 private:
  struct Handles;

  bool Configure(const SoundFormat& format, size_t buffer_frames);
  bool Start();
  bool IsRingFull();
  bool WaitForDevice();
  bool Check(int result);

  const std::unique_ptr<Handles> handles_;
  std::atomic<bool> interrupted_ = false;
  bool capturing_ = false;
  size_t frame_bytes_ = 0;
  size_t period_frames_ = 0;
  const char* failure_ = nullptr;
};

}  // namespace davoravevor
