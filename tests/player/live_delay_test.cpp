// A live stream that arrives with a backlog, as after a link that stalled, and then in real time, on a clock that the
// test drives: how far behind its input the player shows its pictures.

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
  bool sound = false;  // G.711, a frame of it with each picture
};

std::string NameOfCamera(const Camera& camera) {
  return "Delays" + std::to_string(camera.min_ms) + "To" + std::to_string(camera.max_ms) +
         (camera.codec == ClipCodec::kH265 ? "H265" : "H264") + (camera.b_frames > 0 ? "WithBFrames" : "") +
         (camera.sound ? "WithSound" : "");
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
      : min_ms_(camera.min_ms),
        sound_(camera.sound),
        stream_(ClipOptions{.codec = camera.codec,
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
      const int number = ReadNumber(y, y_stride, kNumberBits);
      {
        const std::lock_guard lock(self->mutex_);
        self->handed_.push_back(number);
      }
      self->MaybeSlow(self->slow_hand_of_, number);
    });
  }
  ~LiveCamera() { player_.CloseStream(); }

  CPlayerStream& player() { return player_; }
  int Frames() const { return static_cast<int>(stream_.frames.size()); }
  // The number of the picture that a frame carries.
  int NumberOf(int frame) const { return stream_.clip.frames[frame].display_index; }
  bool IsIFrame(int frame) const { return stream_.clip.frames[frame].key; }
  uint64_t StampOf(int frame) const { return stream_.frames[frame].stamp; }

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

  // Frames [from, to) never come, and their time passes. Nothing wakes the player's threads meanwhile, so the clock
  // keeps to real time while play shows what is queued, and only then runs ahead.
  void Away(int from, int to) {
    for (int i = from; i < to; ++i) {
      if ((i - from) * kFrameMs < min_ms_ + 1000) {
        for (uint32_t ms = 0; ms < kFrameMs; ++ms) {
          time_.Advance(1);
          std::this_thread::sleep_for(1ms);
        }
      } else {
        time_.Advance(kFrameMs);
        std::this_thread::sleep_for(10ms);
      }
      const std::lock_guard lock(mutex_);
      behind_.push_back(drawn_.empty() ? -1 : NumberOf(i) - drawn_.back().number);
    }
  }

  // The draw of picture `number`, or with `hand` its hand-over on the decode thread, lasts until the test's clock has
  // moved on by `ms`.
  void SlowCallbackFor(int number, uint32_t ms, bool hand) {
    slow_ms_ = ms;
    (hand ? slow_hand_of_ : slow_draw_of_) = number;
  }

  // The stream's attribute block once more, as a camera sends it when it connects.
  void SendAttributes() {
    Check(player_.SetStreamAttr({reinterpret_cast<const uint8_t*>(&stream_.attr), sizeof stream_.attr}));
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
  // The tick at which the frame came in, once it has.
  std::optional<uint32_t> ArrivalOf(int frame) const {
    const std::lock_guard lock(mutex_);
    const auto at = arrived_.find(frame);
    return at == arrived_.end() ? std::nullopt : std::optional(at->second);
  }
  // After each frame's time in real time: pictures from the one on screen to that frame's.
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
    {
      const std::lock_guard lock(mutex_);
      arrived_.emplace(frame, GetTickCount());
    }
    ASSERT_EQ(player_.InputFrameData(f.type, f.stamp, f.data), 0) << frame;
    if (!sound_) return;
    static const std::vector<uint8_t> kSilence(8000 * kFrameMs / 1000, 0xD5);  // G.711 A-law
    ASSERT_EQ(player_.InputFrameData(ZOVORURE_FRAME_AUDIO, f.stamp, kSilence), 0) << frame;
  }

  void OnDrawn(int number) {
    const uint32_t tick = GetTickCount();
    {
      const std::lock_guard lock(mutex_);
      if (drawn_.empty() || drawn_.back().number != number) drawn_.push_back({number, tick});
    }
    MaybeSlow(slow_draw_of_, number);
  }

  void MaybeSlow(std::atomic<int>& slow_of, int number) {
    const uint32_t start = GetTickCount();
    if (int slow = number; slow_of.compare_exchange_strong(slow, -1)) {
      while (GetTickCount() - start < slow_ms_) std::this_thread::sleep_for(1ms);
    }
  }

  const uint32_t min_ms_;
  const bool sound_;
  std::atomic<int> slow_draw_of_ = -1;
  std::atomic<int> slow_hand_of_ = -1;
  std::atomic<uint32_t> slow_ms_ = 0;
  ManualClock time_;
  uint32_t passed_ = 0;
  Stream stream_;
  CPlayerStream player_;
  mutable std::mutex mutex_;
  std::vector<Draw> drawn_;
  std::vector<int> handed_;
  std::vector<int> behind_;
  std::map<int, uint32_t> arrived_;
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
  int set_at = 8 * kFps;  // the first frame on the new clock; early on, play is still filling its minimum delay
};

void PrintTo(const ClockSet& set, std::ostream* out) {
  *out << NameOfCamera(set.camera) << " set by " << set.step_ms << " ms at frame " << set.set_at;
}

class LiveClockSet : public testing::TestWithParam<ClockSet> {};

TEST_P(LiveClockSet, CostsNoPictureAndNoStill) {
  const auto& [camera, step_ms, set_at] = GetParam();
  LiveCamera live(camera, 16);
  live.SetClock(set_at, step_ms);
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
  for (const Camera& camera : {Camera{1000, 3000}, Camera{2000, 6000}}) {
    for (const int64_t step_ms : {-3600'000, -10'000}) sets.push_back({camera, step_ms, kFps / 2});
  }
  return sets;
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, LiveClockSet, testing::ValuesIn(ClockSets()), [](const testing::TestParamInfo<ClockSet>& set) {
      const int64_t step = set.param.step_ms;
      return NameOfCamera(set.param.camera) + (step < 0 ? "Back" : "Forward") +
             std::to_string(step < 0 ? -step : step) + "ms" +
             (set.param.set_at == ClockSet{}.set_at ? "" : "AtFrame" + std::to_string(set.param.set_at));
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

// A host that pauses just as play has leapt over a backlog, while the backlog still comes in: the input is taken
// meanwhile, and play goes on within its maximum afterwards.
TEST(LivePauseAfterLeap, TakesEveryFrameAndGoesOnWithinTheMaximum) {
  const Camera camera{2000, 6000};
  constexpr int kBacklog = 20 * kFps;
  constexpr int kPaused = 45 * kFps;  // more frames than the queue holds
  LiveCamera live(camera, (kBacklog + kPaused) / kFps + 10);
  live.InRealTime(0, 1);
  live.AtOnce(1, kBacklog, 100);
  live.player().Pause(true);
  live.AtOnce(kBacklog, kBacklog + kPaused, 2000);  // each frame has to be taken
  live.player().Pause(false);
  // More pictures than their numbers tell apart: the stamps say how far behind play is.
  std::vector<int64_t> behind_ms;
  for (int i = kBacklog + kPaused; i < live.Frames(); ++i) {
    live.InRealTime(i, i + 1);
    uint64_t on_screen = 0;
    live.player().GetPlayStamp(&on_screen);
    behind_ms.push_back(static_cast<int64_t>(live.StampOf(i) - on_screen) / 1000);
  }
  EXPECT_THAT(std::vector(behind_ms.begin() + kSettleMs / kFrameMs, behind_ms.end()),
              testing::Each(testing::Lt(camera.max_ms)))
      << testing::PrintToString(behind_ms);
}

// The longest time in ticks that the screen stood still from the draw of `first` to that of `last`.
uint32_t LongestStillBetween(const std::vector<LiveCamera::Draw>& draws, int first, int last) {
  const std::vector<LiveCamera::Draw> from = LiveCamera::From(draws, first);
  return LiveCamera::LongestStill({from.begin(), std::ranges::find(from, last, &LiveCamera::Draw::number)});
}

// I-frame play switched on and off anywhere in a group of pictures: normal play then goes back to the delay that it had
// before, or to its minimum, so that a pause afterwards still fits into its maximum.
struct IFrameSpell {
  Camera camera;
  int on_at;  // frames
  int off_at;
  uint32_t pause_ms = 1500;  // some time after the return
};

void PrintTo(const IFrameSpell& spell, std::ostream* out) {
  *out << NameOfCamera(spell.camera) << " from " << spell.on_at << " to " << spell.off_at << ", paused "
       << spell.pause_ms << " ms";
}

class LiveIFrameReturn : public testing::TestWithParam<IFrameSpell> {};

TEST_P(LiveIFrameReturn, GoesBackToTheDelayThatPlayHadAndLeavesNoPictureOut) {
  const auto& [camera, on_at, off_at, pause_ms] = GetParam();
  constexpr int kNormal = 8 * kFps;  // between the return and the pause
  const int min_frames = static_cast<int>(camera.min_ms / kFrameMs);
  const int max_frames = static_cast<int>(camera.max_ms / kFrameMs);
  const int resumed = (off_at + kFps - 1) / kFps * kFps;  // the first I-frame that normal play can decode
  const int paused_at = resumed + kNormal;
  const int pause = static_cast<int>(pause_ms / kFrameMs);
  LiveCamera live(camera, (paused_at + pause) / kFps + max_frames / kFps + 4);
  live.InRealTime(0, on_at);
  const std::vector<int> had = live.Behind();
  const int before = *std::max_element(had.end() - kFps, had.end());  // over the last second, which B-frames vary
  live.player().SetPlayIFrame(true);
  live.InRealTime(on_at, off_at);
  live.player().SetPlayIFrame(false);
  live.InRealTime(off_at, paused_at);
  live.player().Pause(true);
  live.InRealTime(paused_at, paused_at + pause);
  live.player().Pause(false);
  live.InRealTime(paused_at + pause, live.Frames());

  const std::vector<LiveCamera::Draw> drawn = live.Drawn();
  const std::vector<int> numbers = LiveCamera::NumbersOf(drawn);
  const auto from = std::ranges::find(numbers, resumed);
  ASSERT_NE(from, numbers.end()) << testing::PrintToString(numbers);
  const int last = live.Frames() - 1 - max_frames;
  const std::vector<int> played(from, from + std::min<ptrdiff_t>(numbers.end() - from, last - resumed + 1));
  EXPECT_EQ(played, Numbers(resumed, last)) << testing::PrintToString(numbers);
  // I-frame play stands still for a group's time; its end adds no more than a few pictures to that, and the pictures
  // that B-frames make the decoder wait for.
  const int margin = 3 + (camera.b_frames > 0 ? camera.b_frames + 1 : 0);
  EXPECT_LE(LongestStillBetween(drawn, (on_at + kFps - 1) / kFps * kFps, resumed + kFps),
            kFps * kFrameMs + margin * kFrameMs);

  const std::vector<int> behind = live.Behind();
  const std::vector<int> returned(behind.begin() + resumed + min_frames + kFps, behind.begin() + paused_at);
  EXPECT_THAT(returned, testing::Each(testing::Le(std::max(before, min_frames + margin) + 2)))
      << before << " before in " << testing::PrintToString(behind);
  EXPECT_THAT(std::vector(behind.begin() + resumed + min_frames + kFps, behind.end()),
              testing::Each(testing::Lt(max_frames)))
      << testing::PrintToString(behind);
}

INSTANTIATE_TEST_SUITE_P(Cameras, LiveIFrameReturn,
                         testing::Values(IFrameSpell{{500, 3000}, 250, 287}, IFrameSpell{{500, 3000}, 250, 262},
                                         IFrameSpell{{500, 3000}, 250, 280}, IFrameSpell{{500, 3000}, 250, 275},
                                         IFrameSpell{{500, 3000}, 262, 300}, IFrameSpell{{1000, 3000}, 250, 287},
                                         IFrameSpell{{2000, 6000}, 250, 287}, IFrameSpell{{300, 1000}, 250, 287, 0},
                                         IFrameSpell{{500, 3000, ClipCodec::kH265}, 250, 287},
                                         IFrameSpell{{500, 3000, ClipCodec::kH264, 2}, 250, 287},
                                         IFrameSpell{{500, 3000, ClipCodec::kH264, 0, true}, 250, 287},
                                         IFrameSpell{{1000, 3000, ClipCodec::kH264, 0, true}, 250, 262}),
                         [](const testing::TestParamInfo<IFrameSpell>& spell) {
                           return NameOfCamera(spell.param.camera) + "From" + std::to_string(spell.param.on_at) + "To" +
                                  std::to_string(spell.param.off_at);
                         });

// One draw or one hand-over that takes long, as when the system puts the thread aside for a while: play is late by
// that time once, and then shows the pictures that came meanwhile as fast as it can, back to the delay that it had.
// Only a host that is slow again and again makes it leave pictures out.
struct OneSlowCall {
  Camera camera;
  int at;  // the picture whose draw or hand-over is slow
  uint32_t ms;
  bool hand = false;      // the hand-over on the decode thread, else the draw
  int i_frames_from = 0;  // I-frame play from this frame to the picture, when not 0
};

void PrintTo(const OneSlowCall& slow, std::ostream* out) {
  *out << NameOfCamera(slow.camera) << ", the " << (slow.hand ? "hand-over" : "draw") << " of " << slow.at << " taking "
       << slow.ms << " ms"
       << (slow.i_frames_from != 0 ? " after I-frame play from " + std::to_string(slow.i_frames_from) : "");
}

class LiveOneSlowCall : public testing::TestWithParam<OneSlowCall> {};

TEST_P(LiveOneSlowCall, LeavesNoPictureOutAndGoesBackToItsDelay) {
  const auto& [camera, at, ms, hand, i_frames_from] = GetParam();
  constexpr int kAfter = 10 * kFps;
  const int max_frames = static_cast<int>(camera.max_ms / kFrameMs);
  const int first = i_frames_from != 0 ? i_frames_from : at - kFps;
  LiveCamera live(camera, (at + kAfter) / kFps + max_frames / kFps + 2);
  live.InRealTime(0, first);
  const std::vector<int> had = live.Behind();
  const int before = *std::max_element(had.end() - kFps, had.end());
  live.SlowCallbackFor(at, ms, hand);
  if (i_frames_from != 0) {
    live.player().SetPlayIFrame(true);
    live.InRealTime(first, at);
    live.player().SetPlayIFrame(false);
  }
  live.InRealTime(i_frames_from != 0 ? at : first, live.Frames());

  const std::vector<int> numbers = LiveCamera::NumbersOf(live.Drawn());
  const auto from = std::ranges::find(numbers, at);
  ASSERT_NE(from, numbers.end()) << testing::PrintToString(numbers);
  const int last = live.Frames() - 1 - max_frames;
  const std::vector<int> played(from, from + std::min<ptrdiff_t>(numbers.end() - from, last - at + 1));
  EXPECT_EQ(played, Numbers(at, last)) << testing::PrintToString(numbers);
  const std::vector<int> behind = live.Behind();
  const int settled = at + before + static_cast<int>(ms / kFrameMs) + kFps;  // after the slow draw of `at` has ended
  EXPECT_THAT(std::vector(behind.begin() + settled, behind.end()), testing::Each(testing::Le(before + 2)))
      << before << " before in " << testing::PrintToString(behind);
}

INSTANTIATE_TEST_SUITE_P(Cameras, LiveOneSlowCall,
                         testing::Values(OneSlowCall{{500, 3000}, 100, 250}, OneSlowCall{{500, 3000}, 100, 1000},
                                         OneSlowCall{{2000, 6000}, 100, 250}, OneSlowCall{{500, 3000}, 113, 250},
                                         OneSlowCall{{500, 3000, ClipCodec::kH265, 2}, 113, 250},
                                         OneSlowCall{{500, 3000, ClipCodec::kH264, 0, true}, 100, 250},
                                         OneSlowCall{{500, 3000}, 275, 960, false, 250},
                                         OneSlowCall{{500, 3000}, 100, 250, true},
                                         OneSlowCall{{2000, 6000}, 113, 600, true},
                                         OneSlowCall{{500, 3000, ClipCodec::kH265, 2}, 113, 250, true},
                                         OneSlowCall{{500, 3000, ClipCodec::kH264, 0, true}, 100, 250, true},
                                         OneSlowCall{{500, 3000}, 276, 250, true, 250}),
                         [](const testing::TestParamInfo<OneSlowCall>& slow) {
                           return NameOfCamera(slow.param.camera) + (slow.param.hand ? "HandOverOf" : "DrawOf") +
                                  std::to_string(slow.param.at) + "For" + std::to_string(slow.param.ms) + "ms" +
                                  (slow.param.i_frames_from != 0 ? "AfterIFramePlay" : "");
                         });

// A camera that drops off, sends nothing for a while, and comes back at an I-frame: play is back at its minimum delay
// and shows every picture from the return on.
struct Gap {
  Camera camera;
  uint32_t away_ms;
  bool attributes = false;  // the camera sends its attribute block as it comes back
};

void PrintTo(const Gap& gap, std::ostream* out) {
  *out << NameOfCamera(gap.camera) << " away " << gap.away_ms << " ms" << (gap.attributes ? " with attributes" : "");
}

class LiveCameraGap : public testing::TestWithParam<Gap> {};

TEST_P(LiveCameraGap, IsBackAtTheMinimumDelayWithEveryPictureFromTheReturnOn) {
  const auto& [camera, away_ms, attributes] = GetParam();
  const int min_frames = static_cast<int>(camera.min_ms / kFrameMs);
  const int max_frames = static_cast<int>(camera.max_ms / kFrameMs);
  const int away = static_cast<int>((away_ms + kFrameMs / 2) / kFrameMs);
  const int back = (5 * kFps + away + kFps - 1) / kFps * kFps;  // an I-frame, after 5 s of play at least
  const int gone = back - away;                                 // the first frame that never comes
  LiveCamera live(camera, back / kFps + max_frames / kFps + 4);
  live.InRealTime(0, gone);
  live.Away(gone, back);
  if (attributes) live.SendAttributes();
  live.InRealTime(back, live.Frames());

  const std::vector<LiveCamera::Draw> drawn = live.Drawn();
  const std::vector<int> numbers = LiveCamera::NumbersOf(drawn);
  const auto from = std::ranges::find(numbers, back);
  ASSERT_NE(from, numbers.end()) << testing::PrintToString(numbers);
  const int last = live.Frames() - 1 - max_frames;
  const std::vector<int> played(from, from + std::min<ptrdiff_t>(numbers.end() - from, last - back + 1));
  EXPECT_EQ(played, Numbers(back, last)) << testing::PrintToString(numbers);
  // The minimum delay from the return on. With B-frames, a P-frame comes that many pictures and one before its turn.
  const int margin = 3 + (camera.b_frames > 0 ? camera.b_frames + 1 : 0);
  EXPECT_LE(drawn[from - numbers.begin()].tick - *live.ArrivalOf(back), camera.min_ms + margin * kFrameMs);
  const std::vector<int> behind = live.Behind();
  EXPECT_THAT(std::vector(behind.begin() + back + min_frames + kFps, behind.end()),
              testing::Each(testing::Le(min_frames + margin)))
      << testing::PrintToString(behind);
}

std::vector<Gap> Gaps() {
  std::vector<Gap> gaps;
  for (uint32_t away_ms = 1000; away_ms <= 12000; away_ms += 500) gaps.push_back({{2000, 6000}, away_ms});
  for (const uint32_t away_ms : {3000, 4000, 4500, 6000})
    gaps.push_back({{2000, 6000, ClipCodec::kH264, 0, true}, away_ms});
  for (const uint32_t away_ms : {3000, 4000}) gaps.push_back({{2000, 6000}, away_ms, true});
  for (const uint32_t away_ms : {1000, 1500, 2500, 4000}) gaps.push_back({{1000, 3000}, away_ms});
  for (const uint32_t away_ms : {1000, 3000}) gaps.push_back({{500, 3000}, away_ms});
  gaps.push_back({{2000, 6000, ClipCodec::kH265}, 3000});
  gaps.push_back({{2000, 6000, ClipCodec::kH264, 2}, 4000});
  return gaps;
}

INSTANTIATE_TEST_SUITE_P(Cameras, LiveCameraGap, testing::ValuesIn(Gaps()), [](const testing::TestParamInfo<Gap>& gap) {
  return NameOfCamera(gap.param.camera) + "Away" + std::to_string(gap.param.away_ms) + "ms" +
         (gap.param.attributes ? "WithAttributes" : "");
});

}  // namespace
}  // namespace davoravevor::test
