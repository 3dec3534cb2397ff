// A live stream that arrives with a backlog, as after a link that stalled, and then in real time, on a clock that the
// test drives: how far behind its input the player shows its pictures.

#include <gmock/gmock.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/manual_clock.h"
#include "player/stream_player.h"
#include "support/stream.h"
#include "support/wait.h"

namespace davoravevor::test {
namespace {

using namespace std::chrono_literals;

constexpr int kFps = 25;
constexpr uint32_t kFrameMs = 1000 / kFps;
constexpr int kRealTimeSeconds = 12;
constexpr uint32_t kSettleMs = 3000;  // of real-time input, after which the delay has to be back
constexpr int32_t kQueueBytes = 16 << 20;

struct Case {
  uint32_t min_ms;
  uint32_t max_ms;
  int backlog_seconds;
  int gop = kFps;
};

std::string NameOf(const testing::TestParamInfo<Case>& info) {
  const Case& c = info.param;
  return "Delays" + std::to_string(c.min_ms) + "To" + std::to_string(c.max_ms) + "Backlog" +
         std::to_string(c.backlog_seconds) + "sGop" + std::to_string(c.gop);
}

class LiveDelay : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const Case& c = GetParam();
    stream_ = std::make_unique<Stream>(ClipOptions{.width = 128,
                                                   .height = 128,
                                                   .frames = (c.backlog_seconds + kRealTimeSeconds) * kFps,
                                                   .gop = c.gop,
                                                   .fps = kFps});
    ASSERT_EQ(player_.OpenStream(kQueueBytes, 0), 0);
    ASSERT_EQ(player_.SetStreamMode(ZOVORURE_STREAM_LIVE), 0);
    ASSERT_EQ(player_.SetDelayTime(c.min_ms, c.max_ms), 0);
    ASSERT_EQ(player_.SetStreamAttr({reinterpret_cast<const uint8_t*>(&stream_->attr), sizeof stream_->attr}), 0);
    player_.SetDecCBEx(this, [](const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t low, uint32_t high, void* user) {
      auto* self = static_cast<LiveDelay*>(user);
      const int picture = self->stream_->PictureAt(uint64_t{high} << 32 | low);
      const std::lock_guard lock(self->mutex_);
      if (self->drawn_.empty() || self->drawn_.back() != picture) self->drawn_.push_back(picture);
    });
  }

  void TearDown() override { player_.CloseStream(); }

  void Input(int picture) {
    const Frame& frame = stream_->frames[picture];
    ASSERT_EQ(player_.InputFrameData(frame.type, frame.stamp, frame.data), 0) << picture;
  }

  int Backlog() const { return GetParam().backlog_seconds * kFps; }

  // Lets the player's threads decode and show what is due. A live player that has no picture ready buffers again.
  static void TakeTurns() { std::this_thread::sleep_for(10ms); }

  // After each frame that comes in real time.
  struct Sample {
    uint32_t behind_ms;  // from that frame to the picture on screen
    int on_screen;
  };

  // The backlog at once, then a frame for each frame's time.
  std::vector<Sample> Play() {
    for (int i = 0; i < Backlog(); ++i) Input(i);
    std::vector<Sample> samples;
    for (int i = Backlog(); i < std::ssize(stream_->frames); ++i) {
      time_.Advance(kFrameMs);
      Input(i);
      TakeTurns();
      uint64_t on_screen = 0;
      player_.GetPlayStamp(&on_screen);
      samples.push_back(
          {on_screen == 0 ? UINT32_MAX : static_cast<uint32_t>((stream_->frames[i].stamp - on_screen) / 1000),
           stream_->PictureAt(on_screen)});
    }
    return samples;
  }

  std::vector<int> Drawn() const {
    const std::lock_guard lock(mutex_);
    return drawn_;
  }

  ManualClock time_;
  std::unique_ptr<Stream> stream_;
  CPlayerStream player_;
  mutable std::mutex mutex_;
  std::vector<int> drawn_;
};

TEST_P(LiveDelay, IsBackUnderItsMaximumWithinAFewSecondsAndThenShowsEveryPicture) {
  const Case& c = GetParam();
  const std::vector<Sample> samples = Play();
  std::vector<uint32_t> behind_ms;
  for (const Sample& sample : samples) behind_ms.push_back(sample.behind_ms);
  const size_t settled = kSettleMs / kFrameMs;
  EXPECT_THAT(std::vector(behind_ms.begin() + settled, behind_ms.end()), testing::Each(testing::Lt(c.max_ms)))
      << testing::PrintToString(behind_ms);

  // From the picture on screen then on, every one, up to one within the maximum delay of the end.
  const int from = samples[settled].on_screen;
  const int last = std::ssize(stream_->frames) - 1 - static_cast<int>(c.max_ms / kFrameMs);
  const std::vector<int> drawn = Drawn();
  const std::vector<int> after(std::ranges::find(drawn, from), drawn.end());
  ASSERT_GE(after.size(), 2U) << from << " in " << testing::PrintToString(drawn);
  EXPECT_GE(after.back(), last);
  for (size_t i = 1; i < after.size(); ++i) EXPECT_EQ(after[i], after[i - 1] + 1) << "after " << after[i - 1];
}

// Live play keeps the pace of its stamps at any rate, and leaves the rate that the host set for play from the temporary
// file.
using HostRate = LiveDelay;

TEST_P(HostRate, HoldsForPlayFromTheTemporaryFile) {
  const auto on_screen = [&] {
    uint64_t stamp = 0;
    player_.GetPlayStamp(&stamp);
    return stamp;
  };
  // Milliseconds of the stream played in `ms`, no faster than the player's threads wait, so that they have no
  // lateness to make up.
  const auto played_in = [&](uint32_t ms) {
    const uint64_t before = on_screen();
    for (uint32_t passed = 0; passed < ms; passed += 10) {
      time_.Advance(10);
      std::this_thread::sleep_for(12ms);
    }
    return static_cast<double>(on_screen() - before) / 1000;
  };
  const auto await_picture = [&](int picture) {
    return Eventually([&] {
      time_.Advance(kFrameMs);
      TakeTurns();
      return on_screen() >= stream_->StampOf(picture);
    });
  };

  for (int i = 0; i < Backlog(); ++i) Input(i);
  ASSERT_TRUE(await_picture(1)) << "the minimum delay is queued";
  for (const int32_t rate : {2, -1}) {
    player_.SetPlayRate(rate);
    EXPECT_NEAR(played_in(1000), 1000, 3 * kFrameMs) << "live at rate " << rate;
  }

  ASSERT_EQ(player_.SetStreamMode(ZOVORURE_STREAM_TEMP_FILE), 0);
  for (int i = Backlog(); i < std::ssize(stream_->frames); ++i) Input(i);
  ASSERT_TRUE(await_picture(Backlog()));
  EXPECT_NEAR(played_in(2000), 1000, 3 * kFrameMs) << "from the temporary file at rate -1";
}

INSTANTIATE_TEST_SUITE_P(Backlog, HostRate, testing::Values(Case{2000, 6000, 5}), NameOf);

INSTANTIATE_TEST_SUITE_P(Backlogs, LiveDelay,
                         testing::Values(Case{2000, 6000, 20}, Case{2000, 6000, 10}, Case{100, 1000, 10},
                                         Case{2000, 6000, 20, 4 * kFps}, Case{2000, 3000, 10, 3 * kFps}),
                         NameOf);

}  // namespace
}  // namespace davoravevor::test
