/*
 * Runs a PulseAudio server with two null sinks, one as the loudspeaker and one whose monitor
 * serves as the microphone. A recorder process appends what the loudspeaker plays to a raw file,
 * and the methods that listen only look at that file and its size. Its growth also serves as the
 * clock, so waits are measured in recorded sound and not in wall time. Speak works the other way,
 * playing a file into the microphone's sink with a process of its own.
 */
#include "support/sound_rig.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "support/wait.h"

namespace davoravevor::test {

// The address is made from `dir_`, which therefore has to be declared before it.
SoundRig::SoundRig(int rate) : rate_(rate), address_("unix:" + dir_ / "socket") {
  const std::string sink = "module-null-sink format=s16le channels=1 norewinds=1 rate=" + std::to_string(rate);
  WriteFile(dir_ / "server.pa", "load-module " + sink + " sink_name=loudspeaker\n" +     //
                                    "load-module " + sink + " sink_name=microphone\n" +  //
                                    "set-default-sink loudspeaker\n"
                                    "set-default-source microphone.monitor\n"
                                    "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                                    dir_ / "socket\n");
  server_.emplace(Command{"env", "HOME=" + dir_.path(), "XDG_RUNTIME_DIR=" + dir_.path(), "pulseaudio", "-n",
                          "--daemonize=no", "--exit-idle-time=-1", "--disable-shm", "--use-pid-file=no",
                          "--realtime=no", "--high-priority=no", "--file=" + dir_ / "server.pa"},
                  "/dev/null", dir_ / "server.log");
  // The server gives no sign when it is ready, so it is asked until it answers.
  if (!Eventually([&] { return RunCommand({"pactl", "--server=" + address_, "info"}).status == 0; })) {
    throw std::runtime_error("no sound server: " + ReadTextFile(dir_ / "server.log"));
  }

  // The file has to exist before the recorder opens it, since CountRecorded throws for a missing
  // one.
  WriteFile(dir_ / "recording", "");
  recorder_.emplace(Client("parec", "loudspeaker.monitor"), dir_ / "recording");
  if (!Listen(0.01)) throw std::runtime_error("the loudspeaker isn't recorded");

  // ALSA reads its configuration anew when this variable changes, which it doesn't do for .asoundrc.
  WriteFile(dir_ / "alsa.conf", "pcm.default { type pulse; server \"" + address_ + "\" }\n");
  setenv("ALSA_CONFIG_PATH", (dir_ / "alsa.conf").c_str(), 1);
}

SoundRig::~SoundRig() {
  Kill();
}

// The latency has to stay the last word, because Speak replaces it there.
Command SoundRig::Client(const std::string& program, const std::string& device) const {
  return {program,
          "--server=" + address_,
          "--device=" + device,
          "--raw",
          "--format=s16le",
          "--channels=1",
          "--rate=" + std::to_string(rate_),
          "--latency-msec=40"};
}

size_t SoundRig::CountRecorded() const {
  // The division drops the first byte of a sample that is only half written.
  return std::filesystem::file_size(dir_ / "recording") / sizeof(int16_t);
}

std::vector<int16_t> SoundRig::Recording() const {
  const std::string bytes = ReadTextFile(dir_ / "recording");
  // `forgotten_` counts samples, not bytes. The file is never cut, so forgetting only moves the
  // place where reading starts.
  std::vector<int16_t> samples(bytes.size() / sizeof(int16_t) - forgotten_);
  std::copy_n(bytes.data() + forgotten_ * sizeof(int16_t), samples.size() * sizeof(int16_t),
              reinterpret_cast<char*>(samples.data()));
  return samples;
}

void SoundRig::Forget() {
  forgotten_ = CountRecorded();
}

std::vector<int16_t> SoundRig::Heard() const {
  return WithoutSilence(Recording());
}

std::vector<int16_t> SoundRig::HeardToTheEnd(double at_least_seconds) const {
  size_t before = 0;
  std::vector<int16_t> heard;
  (void)Eventually([&] {
    // When the recording no longer grows, for example after Kill, waiting on is pointless, and
    // what was heard so far is returned.
    if (!Listen(0.5)) return true;
    before = heard.size();
    heard = Heard();
    // The sound has ended when another half second of recording added nothing to it. The minimum
    // keeps a silence before the sound from being taken for its end.
    return heard.size() == before && heard.size() >= at_least_seconds * rate_;
  });
  return heard;
}

bool SoundRig::Listen(double seconds) const {
  // Counts from what is recorded now: half a second at a rate of 8000 is 4000 further samples.
  // Silence is recorded too, so this passes without any sound playing.
  const double end = CountRecorded() + seconds * rate_;
  return Eventually([&] { return CountRecorded() >= end; });
}

void SoundRig::Speak(std::span<const int16_t> samples) {
  // The old speaker has to end before its file is overwritten, or it would go on with the new
  // samples.
  speaker_.reset();
  WriteFile(dir_ / "speech", std::string_view(reinterpret_cast<const char*>(samples.data()), samples.size_bytes()));
  Command command = Client("pacat", "microphone");
  command.back() = "--latency-msec=2000";  // so that a busy machine tears no gaps
  command.push_back(dir_ / "speech");
  speaker_.emplace(command);
}

void SoundRig::SpeakToTheEnd(std::span<const int16_t> samples) {
  Speak(samples);
  if (speaker_->Wait() != 0) throw std::runtime_error("can't play into the microphone");
}

int SoundRig::CountPlaybackStreams() const {
  const std::string lines = OutputOf({"pactl", "--server=" + address_, "list", "short", "sink-inputs"});
  int count = 0;
  // The second column is the sink, and the loudspeaker is sink 0.
  for (size_t line = 0; line < lines.size(); line = lines.find('\n', line) + 1) {
    // Compares from the first tab on, so a line that starts with "7", a tab, "0" and a tab counts,
    // while one for sink 1 or 10 doesn't.
    count += lines.compare(lines.find('\t', line), 3, "\t0\t") == 0;
  }
  return count;
}

void SoundRig::Freeze() {
  // A stopped server keeps its connections open but answers nothing, unlike a killed one. After
  // Kill, value() throws here.
  kill(server_.value().pid(), SIGSTOP);
}

void SoundRig::Thaw() {
  kill(server_.value().pid(), SIGCONT);
}

void SoundRig::Kill() {
  // SIGKILL also ends a server that Freeze has stopped, where SIGTERM would stay pending and Wait
  // would hang.
  if (server_) server_->Stop(SIGKILL);
  server_.reset();
}

std::vector<int16_t> WithoutSilence(std::span<const int16_t> samples) {
  constexpr ptrdiff_t kShortestSilence = 4;  // a wave that crosses zero gives fewer zeros
  std::vector<int16_t> sound;
  for (auto at = samples.begin(); at != samples.end();) {
    // Runs of fewer than four zeros are kept as sound, and longer ones go entirely: 5 0 0 7 0 0 0
    // 0 0 9 becomes 5 0 0 7 9. Without a further silence this gives the end, and the rest is
    // copied.
    const auto silence = std::search_n(at, samples.end(), kShortestSilence, 0);
    sound.insert(sound.end(), at, silence);
    at = std::find_if(silence, samples.end(), [](int16_t sample) { return sample != 0; });
  }
  return sound;
}

}  // namespace davoravevor::test
