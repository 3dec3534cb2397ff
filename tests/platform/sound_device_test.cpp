/*
 * Runs SoundDevice against a sound server that the tests start, kill and freeze, most of them once
 * for playback and once for capture. The device calls the fixture's handler on a thread of its
 * own; the handler counts the buffers and runs on_buffer_, through which a test stalls the stream
 * or reopens the device. Tests wait for that count or for the device's state with Eventually.
 * Errors arrive at CountReport.
 */
#include "platform/sound_device.h"

#include <alsa/asoundlib.h>
#include <gmock/gmock.h>

#include <atomic>
#include <ctime>
#include <future>

#include "support/sound_rig.h"
#include "support/wait.h"

static std::atomic<bool> g_overrun = false;

// PulseAudio never reports an overrun, so the linker sends reads here (--wrap), which stops the stream as a card does.
extern "C" snd_pcm_sframes_t __real_snd_pcm_readi(snd_pcm_t* pcm, void* buffer, snd_pcm_uframes_t frames);
extern "C" snd_pcm_sframes_t __wrap_snd_pcm_readi(snd_pcm_t* pcm, void* buffer, snd_pcm_uframes_t frames) {
  // The exchange takes the flag back, so one request causes one overrun and later reads go
  // through.
  if (!g_overrun.exchange(false)) return __real_snd_pcm_readi(pcm, buffer, frames);
  snd_pcm_drop(pcm);
  return -EPIPE;
}

namespace davoravevor::test {
namespace {

using namespace std::chrono_literals;

constexpr SoundFormat kFormat = {.rate = 8000, .channels = 1, .bits = 16};
// 640 samples of 16 bits, which last 80 ms at 8,000 a second.
constexpr size_t kBufferBytes = 1280;

// Nothing sets this back to 0, so a test that expects an exact number must not follow one that
// reported in the same process.
std::atomic<int> g_reports = 0;

void CountReport(const char*) {
  ++g_reports;
}

// The share of a core that the process takes while this thread sleeps.
double IdleLoad() {
  // clock() counts the processor time of all threads, so a device thread that spins shows up here.
  const std::clock_t before = std::clock();
  std::this_thread::sleep_for(500ms);
  return 2.0 * (std::clock() - before) / CLOCKS_PER_SEC;
}

class SoundDeviceTest : public testing::TestWithParam<SoundDirection> {
 protected:
  bool Open() { return device_.Open(kFormat, kBufferBytes); }
  bool Circulates() {
    // Counts from the present value, as buffers_ isn't set back when the device opens again.
    return Eventually([&, enough = buffers_ + 4] { return buffers_ >= enough; });
  }

  std::atomic<int> buffers_ = 0;
  std::function<void(int buffer)> on_buffer_ = [](int) {};
  // Declared last, so that it is destroyed first: its handler uses the two members above.
  SoundDevice device_{GetParam(), [this](MutableBytes) { on_buffer_(++buffers_); }, CountReport};
};

INSTANTIATE_TEST_SUITE_P(Both, SoundDeviceTest, testing::Values(SoundDirection::kPlayback, SoundDirection::kCapture),
                         [](const auto& way) { return way.index == 0 ? "Playback" : "Capture"; });

TEST_P(SoundDeviceTest, AMissingDeviceIsReportedAndPrintsNothing) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // No SoundRig runs here, so there is no server to connect to. ALSA prints its errors to stderr
  // by default.
  const bool opened = Open();
  EXPECT_EQ(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(opened);
  EXPECT_FALSE(device_.IsOpen());
  EXPECT_EQ(g_reports, 1);
}

TEST_P(SoundDeviceTest, GoesOnAfterAnUnderrunOrAnOverrun) {
  const SoundRig rig;
  on_buffer_ = [](int buffer) {
    // Stalls the second buffer for 500 ms, far longer than it lasts. For playback that is the
    // underrun; for capture the flag makes the next read fail with an overrun.
    if (buffer != 2) return;
    std::this_thread::sleep_for(500ms);
    g_overrun = true;
  };
  ASSERT_TRUE(Open());
  EXPECT_TRUE(Eventually([&] { return buffers_ > 15; }));
  EXPECT_EQ(g_reports, 0);
}

TEST(SoundDevice, CaptureCatchesUpAfterALongStall) {
  const SoundRig rig;
  const auto start = std::chrono::steady_clock::now();
  std::atomic<int> buffers = 0;
  std::atomic<int> in_a_rush = 0;  // buffers that came far sooner than the 80 ms that they hold
  auto last = start;
  SoundDevice device(
      SoundDirection::kCapture,
      [&](MutableBytes) {
        // About 37 buffers of 80 ms pile up during these three seconds.
        if (++buffers == 1) std::this_thread::sleep_for(3s);
        const auto now = std::chrono::steady_clock::now();
        // exchange() gives the time of the previous buffer and stores this one. The buffer that
        // stalled isn't counted, as more than three seconds went by.
        in_a_rush += now - std::exchange(last, now) < 40ms;
      },
      CountReport);
  ASSERT_TRUE(device.Open(kFormat, kBufferBytes));
  ASSERT_TRUE(Eventually([&] { return buffers > 40; }));
  EXPECT_GT(in_a_rush, 20);
}

TEST_P(SoundDeviceTest, AServerThatDiesClosesTheDeviceAndANewOneServesIt) {
  SoundRig rig;
  ASSERT_TRUE(Open());
  ASSERT_TRUE(Circulates());
  rig.Kill();
  EXPECT_TRUE(Eventually([&] { return !device_.IsOpen(); }));
  // The device's thread must not go on trying in a tight loop once the server is gone.
  EXPECT_LT(IdleLoad(), 0.1);
  EXPECT_EQ(g_reports, 1);

  const SoundRig next;
  ASSERT_TRUE(Open());
  EXPECT_TRUE(Circulates());
}

TEST_P(SoundDeviceTest, AServerThatHangsHoldsUpNoClose) {
  SoundRig rig;
  ASSERT_TRUE(Open());
  ASSERT_TRUE(Circulates());
  rig.Freeze();
  EXPECT_LT(IdleLoad(), 0.1);

  const auto start = std::chrono::steady_clock::now();
  device_.Close();
  // Open waits for the frozen server, so it runs on another thread, where the Close below has to
  // break it off.
  auto opening = std::async(std::launch::async, [&] { return Open(); });
  // IsOpen is already true while Open still waits, which tells when Close has something to
  // interrupt.
  ASSERT_TRUE(Eventually([&] { return device_.IsOpen(); }));
  device_.Close();
  EXPECT_FALSE(opening.get());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 9s);  // the server's client library gives up after 30

  rig.Thaw();
  ASSERT_TRUE(Open());
  EXPECT_TRUE(Circulates());
}

TEST_P(SoundDeviceTest, ADeviceWithoutAClockIsNotFedAtFullSpeed) {
  const TempDir dir;
  WriteFile(dir / "alsa.conf", "pcm.default { type null }\n");
  setenv("ALSA_CONFIG_PATH", (dir / "alsa.conf").c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Open());
  ASSERT_TRUE(Eventually([&] { return buffers_ >= 25; }));  // two seconds of sound
  // A null device takes everything at once, so without pacing 25 buffers would pass in almost no
  // time.
  EXPECT_GT(std::chrono::steady_clock::now() - start, 800ms);
}

TEST_P(SoundDeviceTest, OpensAndClosesFromManyThreadsAndFromItsHandler) {
  const SoundRig rig;
  std::atomic<int> running = 0;
  on_buffer_ = [&](int buffer) {
    // Would be 2 if a reopened stream called the handler before the earlier call had returned.
    EXPECT_EQ(++running, 1);
    EXPECT_TRUE(device_.IsInHandler());
    if (buffer % 2 == 0) {
      device_.Close();
      Open();
      // The stream that made this call was closed, so the call counts as interrupted even though
      // the device was opened again.
      EXPECT_TRUE(device_.IsInterrupted());
    }
    --running;
  };
  ASSERT_TRUE(Open());
  // A device that is already open refuses a second Open.
  EXPECT_FALSE(Open());
  ASSERT_TRUE(Circulates());

  std::vector<std::jthread> threads;
  for (int thread = 1; thread <= 3; ++thread) {
    threads.emplace_back([&, thread] {
      for (int round = 0; round < 8; ++round) {
        Open();
        // Pauses from 0 to 105 ms make the calls of the threads meet in different states.
        std::this_thread::sleep_for(thread * round * 5ms);
        device_.Close();
      }
    });
  }
  // Destroying the jthreads joins them, and the last act of each is a Close.
  threads.clear();
  EXPECT_FALSE(device_.IsOpen());
  EXPECT_EQ(running, 0);
  EXPECT_TRUE(Eventually([&] { return rig.CountPlaybackStreams() == 0; }));
}

}  // namespace
}  // namespace davoravevor::test
