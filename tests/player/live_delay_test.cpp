// A live stream that arrives with a backlog, as after a link that stalled, and then in real time, on a clock that the
// test drives: how far behind its input the player shows its pictures.

#include <gmock/gmock.h>

#include <algorithm>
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
                                         Case{1000, 3000, 5}, Case{2000, 6000, 20, 4 * kFps},
                                         Case{2000, 3000, 10, 3 * kFps}),
                         NameOf);

// A camera that streams numbered pictures to a live player on the test clock, and what the player draws and hands to
// the host, with the tick of each draw.
constexpr int kNumberBits = 10;

struct Camera {
  uint32_t min_ms;
  uint32_t max_ms;
  ClipCodec codec = ClipCodec::kH264;
  int b_frames = 0;
};

std::string NameOfCamera(const Camera& camera) {
  return "Delays" + std::to_string(camera.min_ms) + "To" + std::to_string(camera.max_ms) +
         (camera.codec == ClipCodec::kH265 ? "H265" : "H264") + (camera.b_frames > 0 ? "WithBFrames" : "");
}

void PrintTo(const Camera& camera, std::ostream* out) {
  *out << NameOfCamera(camera);
}

class LiveCamera {
 public:
  struct Draw {
    int number;
    uint32_t tick;
  };

  LiveCamera(const Camera& camera, int seconds)
      : stream_(ClipOptions{.codec = camera.codec,
                            .width = 16 * kNumberBits,
                            .height = 128,
                            .frames = seconds * kFps,
                            .gop = kFps,
                            .b_frames = camera.b_frames,
                            .fps = kFps,
                            .first_stamp = uint64_t{4000} * 1'000'000,  // so that it can be set back an hour
                            .filter = NumberingFilter()}) {
    Check(player_.OpenStream(kQueueBytes, 0));
    Check(player_.SetStreamMode(ZOVORURE_STREAM_LIVE));
    Check(player_.SetDelayTime(camera.min_ms, camera.max_ms));
    Check(player_.SetStreamAttr({reinterpret_cast<const uint8_t*>(&stream_.attr), sizeof stream_.attr}));
    player_.SetDecCBEx(this,
                       [](const uint8_t* picture, uint32_t, uint32_t width, uint32_t, uint32_t, uint32_t, void* user) {
                         static_cast<LiveCamera*>(user)->OnDrawn(ReadNumber(picture, width, kNumberBits));
                       });
    player_.SetDecCallBack(this, [](uint8_t* y, uint32_t y_stride, uint8_t*, uint8_t*, uint32_t, uint32_t, uint32_t,
                                    uint64_t, uint32_t, void* user) {
      auto* self = static_cast<LiveCamera*>(user);
      const std::lock_guard lock(self->mutex_);
      self->handed_.push_back(ReadNumber(y, y_stride, kNumberBits));
    });
  }
  ~LiveCamera() { player_.CloseStream(); }

  CPlayerStream& player() { return player_; }
  int Frames() const { return static_cast<int>(stream_.frames.size()); }
  // The number of the picture that a frame carries.
  int NumberOf(int frame) const { return stream_.clip.frames[frame].display_index; }
  bool IsIFrame(int frame) const { return stream_.clip.frames[frame].key; }

  // The camera's clock is set by `ms` before frame `from`.
  void SetClock(int from, int64_t ms) {
    for (int i = from; i < Frames(); ++i) stream_.frames[i].stamp += ms * 1000;
  }

  // Frames [from, to), one a frame's time.
  void InRealTime(int from, int to) {
    for (int i = from; i < to; ++i) {
      time_.Advance(kFrameMs);
      Input(i);
      std::this_thread::sleep_for(10ms);
      const std::lock_guard lock(mutex_);
      behind_.push_back(drawn_.empty() ? -1 : NumberOf(i) - drawn_.back().number);
    }
  }

  // Frames [from, to) within `ms`, as a link that stalled delivers them.
  void AtOnce(int from, int to, uint32_t ms) {
    const int count = to - from;
    for (int i = 0; i < count; ++i) {
      Input(from + i);
      const uint32_t due = static_cast<uint32_t>((i + 1) * int64_t{ms} / count);
      while (passed_ < due) {
        ++passed_;
        time_.Advance(1);
        std::this_thread::sleep_for(1ms);
      }
    }
    passed_ = 0;
  }

  std::vector<Draw> Drawn() const {
    const std::lock_guard lock(mutex_);
    return drawn_;
  }
  std::vector<int> Handed() const {
    const std::lock_guard lock(mutex_);
    return handed_;
  }
  // After each frame in real time: pictures from the one on screen to that frame's.
  std::vector<int> Behind() const {
    const std::lock_guard lock(mutex_);
    return behind_;
  }

  static std::vector<int> NumbersOf(const std::vector<Draw>& draws) {
    std::vector<int> numbers;
    for (const Draw& draw : draws) numbers.push_back(draw.number);
    return numbers;
  }

  // The longest time in ticks that the screen stood still between two of the draws.
  static uint32_t LongestStill(const std::vector<Draw>& draws) {
    uint32_t longest = 0;
    for (size_t i = 1; i < draws.size(); ++i) longest = std::max(longest, draws[i].tick - draws[i - 1].tick);
    return longest;
  }

  // From the draw of `number` on.
  static std::vector<Draw> From(const std::vector<Draw>& draws, int number) {
    const auto at = std::ranges::find(draws, number, &Draw::number);
    return {at, draws.end()};
  }

 private:
  void Input(int frame) {
    const Frame& f = stream_.frames[frame];
    ASSERT_EQ(player_.InputFrameData(f.type, f.stamp, f.data), 0) << frame;
  }

  void OnDrawn(int number) {
    const uint32_t tick = GetTickCount();
    const std::lock_guard lock(mutex_);
    if (drawn_.empty() || drawn_.back().number != number) drawn_.push_back({number, tick});
  }

  ManualClock time_;
  uint32_t passed_ = 0;
  Stream stream_;
  CPlayerStream player_;
  mutable std::mutex mutex_;
  std::vector<Draw> drawn_;
  std::vector<int> handed_;
  std::vector<int> behind_;
};

// Numbers in a row from `first` to `last`.
std::vector<int> Numbers(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

// I-frame play of a live stream shows each I-frame as it is due, and normal play after it goes on within the maximum.
class LiveIFramePlay : public testing::TestWithParam<Camera> {};

TEST_P(LiveIFramePlay, ShowsTheIFramesAsTheyAreDueAndEndsWithinTheMaximumDelay) {
  const Camera& camera = GetParam();
  constexpr int kNormal = 8 * kFps;
  constexpr int kIFrames = 6 * kFps;
  LiveCamera live(camera, 24);
  live.InRealTime(0, kNormal);
  live.player().SetPlayIFrame(true);
  live.InRealTime(kNormal, kNormal + kIFrames);
  live.player().SetPlayIFrame(false);
  live.InRealTime(kNormal + kIFrames, live.Frames());
  const std::vector<LiveCamera::Draw> drawn = live.Drawn();
  const std::vector<int> numbers = LiveCamera::NumbersOf(drawn);

  // From the second after the switch on, one I-frame after another, up to about the end of I-frame play less the
  // minimum delay; then every picture, from the first I-frame after the switch back on at the latest.
  const int first_due = kNormal / kFps * kFps + kFps;
  const int resumed = (kNormal + kIFrames) / kFps * kFps + kFps;
  const auto from = std::ranges::find(numbers, first_due);
  ASSERT_NE(from, numbers.end()) << testing::PrintToString(numbers);
  const auto normal = std::find_if(from, numbers.end(), [](int number) { return number % kFps != 0; }) - 1;
  const std::vector<int> i_frames(from, normal);
  std::vector<int> every_second;
  for (int number = first_due; number < kNormal + kIFrames - static_cast<int>(camera.min_ms / kFrameMs) - kFps;
       number += kFps) {
    every_second.push_back(number);
  }
  EXPECT_THAT(every_second, testing::IsSubsetOf(i_frames)) << testing::PrintToString(numbers);
  for (size_t i = 1; i < i_frames.size(); ++i) EXPECT_EQ(i_frames[i], i_frames[i - 1] + kFps) << i_frames[i];
  ASSERT_NE(normal, numbers.end());
  EXPECT_LE(*normal, resumed) << testing::PrintToString(numbers);
  const int last = live.Frames() - 1 - static_cast<int>(camera.max_ms / kFrameMs);
  const std::vector<int> played(normal, normal + std::min<ptrdiff_t>(numbers.end() - normal, last - *normal + 1));
  EXPECT_EQ(played, Numbers(*normal, last)) << testing::PrintToString(numbers);
  EXPECT_LE(LiveCamera::LongestStill(LiveCamera::From(drawn, first_due)), kFps * kFrameMs + 2 * kFrameMs);

  const std::vector<int> behind = live.Behind();
  const std::vector<int> since(behind.begin() + kNormal, behind.end());
  EXPECT_THAT(since, testing::Each(testing::Lt(static_cast<int>(camera.max_ms / kFrameMs))))
      << testing::PrintToString(since);
}

INSTANTIATE_TEST_SUITE_P(Cameras, LiveIFramePlay,
                         testing::Values(Camera{500, 2000}, Camera{1000, 3000}, Camera{2000, 6000},
                                         Camera{1000, 3000, ClipCodec::kH265}, Camera{1000, 3000, ClipCodec::kH264, 2}),
                         [](const testing::TestParamInfo<Camera>& camera) { return NameOfCamera(camera.param); });

// A camera whose clock is set while it streams in real time: every picture is still shown, at its pace.
struct ClockSet {
  Camera camera;
  int64_t step_ms;
};

void PrintTo(const ClockSet& set, std::ostream* out) {
  *out << NameOfCamera(set.camera) << " set by " << set.step_ms << " ms";
}

class LiveClockSet : public testing::TestWithParam<ClockSet> {};

TEST_P(LiveClockSet, CostsNoPictureAndNoStill) {
  const auto& [camera, step_ms] = GetParam();
  constexpr int kSetAt = 8 * kFps;
  LiveCamera live(camera, 16);
  live.SetClock(kSetAt, step_ms);
  live.InRealTime(0, live.Frames());

  const std::vector<LiveCamera::Draw> drawn = live.Drawn();
  const std::vector<int> numbers = LiveCamera::NumbersOf(drawn);
  const int first = 3 * kFps;  // play runs at its pace by then
  const int last = live.Frames() - 1 - static_cast<int>(camera.max_ms / kFrameMs);
  const auto from = std::ranges::find(numbers, first);
  ASSERT_NE(from, numbers.end()) << testing::PrintToString(numbers);
  const std::vector<int> played(from, from + std::min<ptrdiff_t>(numbers.end() - from, last - first + 1));
  EXPECT_EQ(played, Numbers(first, last)) << testing::PrintToString(numbers);
  EXPECT_LE(LiveCamera::LongestStill(LiveCamera::From(drawn, first)), 4 * kFrameMs);
  const std::vector<int> behind = live.Behind();
  EXPECT_THAT(std::vector(behind.begin() + first, behind.end()),
              testing::Each(testing::Lt(static_cast<int>(camera.max_ms / kFrameMs))));
}

std::vector<ClockSet> ClockSets() {
  std::vector<ClockSet> sets;
  for (const Camera& camera : {Camera{1000, 3000}, Camera{2000, 6000}}) {
    for (const int64_t step_ms : {-3600'000, -10'000, -1000, -300, 1000, 10'000, 3600'000}) {
      sets.push_back({camera, step_ms});
    }
  }
  for (const Camera& camera : {Camera{1000, 3000, ClipCodec::kH265}, Camera{1000, 3000, ClipCodec::kH264, 2},
                               Camera{1000, 3000, ClipCodec::kH265, 2}}) {
    for (const int64_t step_ms : {-10'000, 1000}) sets.push_back({camera, step_ms});
  }
  return sets;
}

INSTANTIATE_TEST_SUITE_P(Cameras, LiveClockSet, testing::ValuesIn(ClockSets()),
                         [](const testing::TestParamInfo<ClockSet>& set) {
                           const int64_t step = set.param.step_ms;
                           return NameOfCamera(set.param.camera) + (step < 0 ? "Back" : "Forward") +
                                  std::to_string(step < 0 ? -step : step) + "ms";
                         });

// A backlog that a stalled link delivers at once, perhaps with a clock set inside it: play leaps once, to the I-frame
// that it goes on at, and then shows every picture.
struct Backlog {
  Camera camera;
  uint32_t over_ms;     // the backlog arrives within this
  int64_t step_ms = 0;  // the clock is set in the middle of it
  int seconds = 20;     // of the stream in it
};

void PrintTo(const Backlog& backlog, std::ostream* out) {
  *out << NameOfCamera(backlog.camera) << ", " << backlog.seconds << " s over " << backlog.over_ms << " ms, set by "
       << backlog.step_ms << " ms";
}

class LiveCatchUp : public testing::TestWithParam<Backlog> {};

TEST_P(LiveCatchUp, LeapsOnceToThePictureThatPlayGoesOnAt) {
  const auto& [camera, over_ms, step_ms, seconds] = GetParam();
  const int backlog = seconds * kFps;
  LiveCamera live(camera, seconds + 8);
  if (step_ms != 0) live.SetClock(backlog / 2, step_ms);
  live.InRealTime(0, 1);
  live.AtOnce(1, backlog, over_ms);
  live.InRealTime(backlog, live.Frames());

  const std::vector<int> numbers = LiveCamera::NumbersOf(live.Drawn());
  ASSERT_GE(numbers.size(), 3U);
  std::vector<std::string> leaps;
  for (size_t i = 1; i < numbers.size(); ++i) {
    if (numbers[i] != numbers[i - 1] + 1)
      leaps.push_back(std::to_string(numbers[i - 1]) + " to " + std::to_string(numbers[i]));
  }
  EXPECT_EQ(leaps.size(), 1U) << testing::PrintToString(leaps) << " in " << testing::PrintToString(numbers);
  // The host got no picture that play left, but the two decoded ahead of the leap. (Those after the last shown may
  // still be on their way to the screen.)
  std::vector<int> left;
  for (const int number : live.Handed()) {
    if (number < numbers.back() && std::ranges::find(numbers, number) == numbers.end()) left.push_back(number);
  }
  EXPECT_LE(left.size(), 2U) << testing::PrintToString(left);
  const std::vector<int> behind = live.Behind();
  const size_t settled = kSettleMs / kFrameMs;
  EXPECT_THAT(std::vector(behind.begin() + settled, behind.end()),
              testing::Each(testing::Lt(static_cast<int>(camera.max_ms / kFrameMs))))
      << testing::PrintToString(behind);
}

INSTANTIATE_TEST_SUITE_P(
    Backlogs, LiveCatchUp,
    testing::Values(Backlog{{2000, 6000}, 100}, Backlog{{1000, 3000}, 100}, Backlog{{2000, 6000}, 1000},
                    Backlog{{1000, 3000, ClipCodec::kH265}, 100}, Backlog{{1000, 3000, ClipCodec::kH264, 2}, 100},
                    Backlog{{2000, 6000}, 100, -10'000}, Backlog{{2000, 6000}, 100, 10'000},
                    Backlog{{2000, 6000}, 100, -3600'000},
                    // a leap shorter than the stamps' gaps that play leaves out, and otherwise waits out
                    Backlog{{1000, 3000}, 100, 0, 5}),
    [](const testing::TestParamInfo<Backlog>& backlog) {
      const int64_t step = backlog.param.step_ms;
      return NameOfCamera(backlog.param.camera) + std::to_string(backlog.param.seconds) + "sOver" +
             std::to_string(backlog.param.over_ms) + "ms" +
             (step == 0 ? "" : (step < 0 ? "SetBack" : "SetForward") + std::to_string(step < 0 ? -step : step) + "ms");
    });

}  // namespace
}  // namespace davoravevor::test
