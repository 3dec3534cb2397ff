#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "platform/bytes.h"
#include "platform/pcm_stream.h"

namespace davoravevor {

// The default loudspeaker or microphone. Every call into the sound system is made on a thread of the device's own,
// which can be left behind when that system hangs. The same thread calls the handler once for each buffer: to fill it
// for playback, or with what was captured. Calls of the handler never overlap.
//
// Any thread may call anything at any time. The handler may too, but it must not destroy the device.
class SoundDevice {
 public:
  using Handler = std::function<void(MutableBytes buffer)>;
  // Is told why the device didn't open or went away.
  using Reporter = void (*)(const char* reason);

  SoundDevice(SoundDirection direction, Handler handler, Reporter reporter);
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;
  ~SoundDevice() { Close(); }

  // Playback begins with silence and runs one to two buffers ahead of the loudspeaker. False when the device is already
  // open, is missing or doesn't answer, when the buffer isn't whole frames, or when a Close overtakes the call.
  bool Open(const SoundFormat& format, size_t buffer_bytes);

  // Drops what is not yet played or delivered. Waits for a running handler, unless that is the caller, and only for a
  // moment for the sound system.
  void Close();

  // A device that went away is closed, and may be opened again.
  bool IsOpen() const { return GetFormat().has_value(); }
  std::optional<SoundFormat> GetFormat() const;

  bool IsInHandler() const;

  // For the handler: the device was closed since the call began, so its buffer no longer matters.
  bool IsInterrupted() const;

 private:
  struct Session;
  struct Shared;

  const std::shared_ptr<Shared> shared_;  // with the threads, which may outlive this object
};

}  // namespace davoravevor
