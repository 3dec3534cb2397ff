// A host whose callbacks take longer over each picture than the pictures last, as an overlay or analytics do, in real
// time on a real sound server and, where a row says so, a real window: live play stays within its maximum delay, and
// the sound is handed to the loudspeaker with the picture on screen.

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "davoravevor/davoravevor.h"
#include "support/files.h"
#include "support/sound_rig.h"
#include "support/stream.h"
#include "support/x_server.h"

namespace davoravevor::test {
namespace {

using namespace std::chrono_literals;

constexpr int kFps = 25;
constexpr int kSeconds = 14;
constexpr uint32_t kMaxDelayMs = 6000;  // the player's own
constexpr int kSettleSeconds = 4;
constexpr int64_t kPictureMs = 1000 / kFps;
constexpr int64_t kFileLagMs = 1000;

enum class Work { kInDecCBEx, kInDecCallBack, kInDisplayCallBack, kInAudioDecDataCallBack };

struct Case {
  uint32_t codec;
  Work work;
  uint32_t shortest_ms;
  uint32_t longest_ms;
  bool window;
  bool file = false;  // else a live stream
  bool once = false;  // only one call takes the longest time, as when the system puts the thread aside; the rest none
};

constexpr uint32_t kSlowCall = 150;  // the one of a row that is slow once

std::string NameOf(const Case& c) {
  static const char* const kWork[] = {"DecCBEx", "DecCallBack", "DisplayCallBack", "AudioDecDataCallBack"};
  return std::string(c.codec == ZOVORURE_AUDIO_G711A ? "G711" : "Aac") + kWork[static_cast<int>(c.work)] +
         (c.once ? "Once" + std::to_string(c.longest_ms)
                 : std::to_string(c.shortest_ms) + "To" + std::to_string(c.longest_ms)) +
         "ms" + (c.window ? "InAWindow" : "") + (c.file ? "OfAFile" : "");
}

void PrintTo(const Case& c, std::ostream* out) {
  *out << NameOf(c);
}

class SlowCallback : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const Case& c = GetParam();
    stream_.AddSound(c.codec, Voice(8000, 8000 * kSeconds), 8000);
    ASSERT_EQ(ZOVORURE_OpenPlayHandle(&handle_), 0);
    if (c.file) {
      stream_.WriteRecording(dir_ / "a.rec");
      ASSERT_EQ(ZOVORURE_OpenFile(handle_, (dir_ / "a.rec").c_str(), 0), 0);
    } else {
      ASSERT_EQ(ZOVORURE_OpenStream(handle_, 0, 0, 4 << 20, 0), 0);
      ASSERT_EQ(ZOVORURE_SetStreamMode(handle_, ZOVORURE_STREAM_LIVE), 0);
      ASSERT_EQ(ZOVORURE_SetStreamAttr(handle_, &stream_.attr, sizeof stream_.attr), 0);
    }
    if (c.window) {
      x_server_.emplace();
      ASSERT_EQ(ZOVORURE_SetPlayWnd(handle_, x_server_->CreateWindow(320, 240)), 0);
    }
    switch (c.work) {
      case Work::kInDecCBEx:
        ZOVORURE_SetDecCBEx(handle_, this,
                            [](const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, void* user) {
                              static_cast<SlowCallback*>(user)->Work();
                            });
        break;
      case Work::kInDecCallBack:
        ZOVORURE_SetDecCallBack(handle_, this,
                                [](uint8_t*, uint32_t, uint8_t*, uint8_t*, uint32_t, uint32_t, uint32_t, uint64_t,
                                   uint32_t, void* user) { static_cast<SlowCallback*>(user)->Work(); });
        break;
      case Work::kInDisplayCallBack:
        ZOVORURE_SetDisplayCallBack(handle_, this,
                                    [](HWND, uint32_t, uint32_t, uint64_t, uint32_t, uint32_t, void* user) {
                                      static_cast<SlowCallback*>(user)->Work();
                                    });
        break;
      case Work::kInAudioDecDataCallBack:
        break;  // in OnSound
    }
    ZOVORURE_SetAudioDecDataCallBack(handle_, OnSound, this);
  }

  void TearDown() override { ZOVORURE_ClosePlayHandle(handle_); }

  void Work() {
    const Case& c = GetParam();
    if (c.once) {
      if (works_++ == kSlowCall) std::this_thread::sleep_for(std::chrono::milliseconds(c.longest_ms));
      return;
    }
    std::this_thread::sleep_for(
        std::chrono::milliseconds(c.shortest_ms + (works_++ * 37) % (c.longest_ms - c.shortest_ms + 1)));
  }

  static void OnSound(int16_t*, uint32_t count, uint16_t channels, uint16_t, uint32_t rate, uint64_t stamp,
                      void* user) {
    auto* self = static_cast<SlowCallback*>(user);
    // The samples go to the loudspeaker once the callback returns.
    if (self->GetParam().work == Work::kInAudioDecDataCallBack) self->Work();
    const uint64_t on_screen = self->OnScreen();
    const std::lock_guard lock(self->mutex_);
    self->sound_.emplace_back(self->GetParam().codec, count, channels, rate, stamp, on_screen);
  }

  // The stamp of the picture on screen. A file's is its play time from its first frame.
  uint64_t OnScreen() const {
    uint64_t stamp = 0;
    uint32_t ms = 0;
    if (!GetParam().file) ZOVORURE_GetPlayStamp(handle_, &stamp);
    if (GetParam().file && ZOVORURE_GetPlayTime(handle_, &ms) == 0) stamp = stream_.frames.front().stamp + ms * 1000ULL;
    return stamp;
  }

  // Each frame at its time, or the file from its start. Gives, at each frame's time after the first seconds, how far
  // the picture on screen is behind that frame.
  std::vector<int64_t> Play() {
    std::vector<int64_t> behind_ms;
    const uint64_t first = stream_.frames.front().stamp;
    if (GetParam().file) {
      EXPECT_EQ(ZOVORURE_Play(handle_), 0);  // which stops the sound of any play before
    }
    EXPECT_EQ(ZOVORURE_PlaySound(handle_), 0);
    const auto start = std::chrono::steady_clock::now();
    for (const Frame& frame : stream_.frames) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(frame.stamp - first));
      if (!GetParam().file) {
        EXPECT_EQ(ZOVORURE_InputFrameData(handle_, frame.data.data(), frame.data.size(), frame.type, frame.stamp), 0);
      }
      if (frame.stamp - first < uint64_t{kSettleSeconds} * 1'000'000) continue;
      behind_ms.push_back((static_cast<int64_t>(frame.stamp) - static_cast<int64_t>(OnScreen())) / 1000);
    }
    ZOVORURE_SetAudioDecDataCallBack(handle_, nullptr, nullptr);
    return behind_ms;
  }

  // Of the sound handed after the first seconds (Handed::AheadMs).
  std::vector<int64_t> SoundAheadMs() const {
    const std::lock_guard lock(mutex_);
    const uint64_t settled = stream_.frames.front().stamp + uint64_t{kSettleSeconds} * 1'000'000;
    std::vector<int64_t> ahead_ms;
    for (const Handed& each : sound_) {
      if (each.on_screen >= settled) ahead_ms.push_back(each.AheadMs(kPictureMs));
    }
    return ahead_ms;
  }

  SoundRig rig_;
  const TempDir dir_;
  std::optional<XServer> x_server_;
  Stream stream_{ClipOptions{.width = 320, .height = 240, .frames = kFps * kSeconds, .gop = kFps, .fps = kFps}};
  PlayHandle* handle_ = nullptr;
  uint32_t works_ = 0;
  mutable std::mutex mutex_;
  std::vector<Handed> sound_;
};

// The sound is handed to the loudspeaker ahead of its time, and a picture stands for a frame's time; a busy machine
// may hold up a picture or the loudspeaker now and then.
TEST_P(SlowCallback, LeavesLivePlayWithinItsMaximumAndTheSoundWithThePicture) {
  const std::vector<int64_t> behind_ms = Play();
  ASSERT_FALSE(behind_ms.empty());
  // A file has no delay of its own, and keeps the time of its stamps.
  EXPECT_LT(std::ranges::max(behind_ms), GetParam().file ? kFileLagMs : kMaxDelayMs)
      << testing::PrintToString(behind_ms);
  // One slow call costs play no delay for good: the last seconds stand where the first did.
  if (GetParam().once) {
    EXPECT_THAT(std::vector(behind_ms.end() - 3 * kFps, behind_ms.end()),
                testing::Each(testing::Le(behind_ms.front() + 2 * kPictureMs)))
        << testing::PrintToString(behind_ms);
  }

  const std::vector<int64_t> ahead_ms = SoundAheadMs();
  // A slow sound callback can be handed no more frames than its time allows, and the loudspeaker waits between them.
  const Case& c = GetParam();
  const int64_t handed_at_most = (kSeconds - kSettleSeconds) * 1000 / c.longest_ms;
  ASSERT_GE(std::ssize(ahead_ms),
            c.work == Work::kInAudioDecDataCallBack ? std::min<int64_t>(40, handed_at_most / 3) : 40);
  const auto out_of_step = std::ranges::count_if(ahead_ms, [](int64_t ms) { return ms < -300 || ms > 300; });
  EXPECT_LE(out_of_step, std::ssize(ahead_ms) / 10) << testing::PrintToString(ahead_ms);

  // Sound that is left out is never handed, and the rest is handed once and in order.
  const std::lock_guard lock(mutex_);
  EXPECT_TRUE(std::ranges::adjacent_find(sound_, std::greater_equal(), &Handed::stamp) == sound_.end());
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, SlowCallback,
    testing::Values(
        Case{ZOVORURE_AUDIO_G711A, Work::kInDecCBEx, 30, 80, false},
        Case{ZOVORURE_AUDIO_AAC_8000, Work::kInDecCBEx, 30, 80, false},
        Case{ZOVORURE_AUDIO_G711A, Work::kInDecCBEx, 150, 150, false},
        Case{ZOVORURE_AUDIO_G711A, Work::kInDecCallBack, 30, 80, false},
        Case{ZOVORURE_AUDIO_AAC_8000, Work::kInDecCallBack, 30, 80, false},
        Case{ZOVORURE_AUDIO_G711A, Work::kInDisplayCallBack, 30, 80, true},
        Case{ZOVORURE_AUDIO_G711A, Work::kInDecCBEx, 30, 80, true},
        Case{ZOVORURE_AUDIO_G711A, Work::kInDecCBEx, 30, 80, false, true},
        Case{ZOVORURE_AUDIO_AAC_8000, Work::kInDecCallBack, 30, 80, false, true},
        Case{ZOVORURE_AUDIO_G711A, Work::kInDecCallBack, 150, 150, false},
        // The sound callback itself is slow: slower than its sound, or a large part of it (an AAC frame lasts 128 ms).
        Case{ZOVORURE_AUDIO_G711A, Work::kInAudioDecDataCallBack, 30, 80, false},
        Case{ZOVORURE_AUDIO_AAC_8000, Work::kInAudioDecDataCallBack, 30, 80, false},
        Case{ZOVORURE_AUDIO_G711A, Work::kInAudioDecDataCallBack, 150, 150, false},
        Case{ZOVORURE_AUDIO_AAC_8000, Work::kInAudioDecDataCallBack, 150, 150, false},
        Case{ZOVORURE_AUDIO_G711A, Work::kInAudioDecDataCallBack, 30, 80, false, true},
        Case{ZOVORURE_AUDIO_AAC_8000, Work::kInAudioDecDataCallBack, 150, 150, false, true},
        // One call alone is slow, in the decode thread's hand-over or in the draw, of live play and of a file.
        Case{ZOVORURE_AUDIO_G711A, Work::kInDecCallBack, 0, 300, false, false, true},
        Case{ZOVORURE_AUDIO_G711A, Work::kInDecCallBack, 0, 600, false, false, true},
        Case{ZOVORURE_AUDIO_G711A, Work::kInDecCBEx, 0, 300, true, false, true},
        Case{ZOVORURE_AUDIO_G711A, Work::kInDecCBEx, 0, 600, false, false, true},
        Case{ZOVORURE_AUDIO_G711A, Work::kInDecCBEx, 0, 300, true, true, true},
        Case{ZOVORURE_AUDIO_G711A, Work::kInDecCallBack, 0, 600, false, true, true},
        Case{ZOVORURE_AUDIO_AAC_8000, Work::kInDecCallBack, 0, 300, false, false, true},
        Case{ZOVORURE_AUDIO_AAC_8000, Work::kInDecCBEx, 0, 600, true, true, true}),
    [](const auto& each) { return NameOf(each.param); });

}  // namespace
}  // namespace davoravevor::test
