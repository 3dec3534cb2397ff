#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"

namespace davoravevor::test {

// A private PulseAudio server that runs in real time and is this process's default ALSA device while it lives. Its
// loudspeaker is recorded all the time, and its microphone hears only what Speak plays. Both are 16-bit mono, and
// sound of the rig's own rate passes unchanged. Make it before the threads that use it, since it sets the environment.
class SoundRig {
 public:
  explicit SoundRig(int rate = 8000);
  ~SoundRig();

  int rate() const { return rate_; }

  // What the loudspeaker played since the start or the last Forget, silence included.
  std::vector<int16_t> Recording() const;
  void Forget();

  // The recording without its silences, so that the gaps of a busy machine don't count.
  std::vector<int16_t> Heard() const;
  // Waits for at least this much sound and then for it to end. Gives what was heard, also when either never happens.
  std::vector<int16_t> HeardToTheEnd(double at_least_seconds) const;
  // Waits until this much more is recorded. False when that never happens.
  [[nodiscard]] bool Listen(double seconds) const;

  // Starts to play into the microphone, in place of anything that it was still hearing.
  void Speak(std::span<const int16_t> samples);
  // The same, and waits until the server has played it.
  void SpeakToTheEnd(std::span<const int16_t> samples);

  // The streams that are open to the loudspeaker.
  int CountPlaybackStreams() const;

  // The server stops answering, goes on, or is gone.
  void Freeze();
  void Thaw();
  void Kill();

 private:
  Command Client(const std::string& program, const std::string& device) const;
  size_t CountRecorded() const;

  const int rate_;
  const TempDir dir_;
  const std::string address_;
  std::optional<ChildProcess> server_;
  std::optional<ChildProcess> recorder_;
  std::optional<ChildProcess> speaker_;
  size_t forgotten_ = 0;
};

// Leaves out every stretch of digital silence.
std::vector<int16_t> WithoutSilence(std::span<const int16_t> samples);

}  // namespace davoravevor::test
