// A host that takes longer over each picture than the pictures last, as an overlay or analytics in its callbacks do,
// on a clock that the test drives: each draw lasts until the clock has moved on by what the host spends on it. Play
// keeps the pace of the stamps by leaving pictures out, so live play keeps its delay and a file its time, and the sound
// has a picture to go with.

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "foundation/manual_clock.h"
#include "player/file_player.h"
#include "player/stream_player.h"
#include "support/files.h"
#include "support/stream.h"

namespace davoravevor::test {
namespace {

using namespace std::chrono_literals;

constexpr int kFps = 25;
constexpr uint32_t kFrameMs = 1000 / kFps;
constexpr uint32_t kStepMs = 10;
constexpr uint32_t kPlayedMs = 14000;
constexpr uint32_t kSettleMs = 4000;
constexpr uint32_t kMinDelayMs = 2000;  // the player's own
constexpr uint32_t kMaxDelayMs = 6000;
constexpr uint32_t kSteadyMs = 500;  // how far the delay may wander once settled

enum class Work { kInDraw, kInHand };  // in the display's decode callback, or in the decoded-picture callback

struct Case {
  bool live;
  Work work;
  uint32_t shortest_ms;  // of the work for one picture
  uint32_t longest_ms;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << (c.live ? "live" : "file") << ", " << c.shortest_ms << " to " << c.longest_ms << " ms "
       << (c.work == Work::kInDraw ? "in each draw" : "in each hand-over");
}

std::string NameOf(const testing::TestParamInfo<Case>& info) {
  return std::string(info.param.live ? "Live" : "File") + (info.param.work == Work::kInDraw ? "Draws" : "HandOvers") +
         std::to_string(info.param.shortest_ms) + "To" + std::to_string(info.param.longest_ms) + "ms";
}

class SlowHost : public testing::TestWithParam<Case> {
 protected:
  SlowHost() : stream_(ClipOptions{.width = 128, .height = 128, .frames = 30 * kFps, .gop = kFps, .fps = kFps}) {}

  void TearDown() override {
    stopped_ = true;
    if (player_) player_->Close();
  }

  void Open() {
    if (GetParam().live) {
      auto player = std::make_unique<CPlayerStream>();
      Check(player->OpenStream(16 << 20, 0));
      Check(player->SetStreamMode(ZOVORURE_STREAM_LIVE));
      Check(player->SetStreamAttr({reinterpret_cast<const uint8_t*>(&stream_.attr), sizeof stream_.attr}));
      stream_player_ = player.get();
      player_ = std::move(player);
    } else {
      stream_.WriteRecording(dir_ / "slow.rec");
      auto player = std::make_unique<CPlayerFile>();
      Check(player->OpenFile((dir_ / "slow.rec").c_str(), 0));
      file_player_ = player.get();
      player_ = std::move(player);
    }
    player_->SetDecCBEx(this, [](const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t low, uint32_t high,
                                 void* user) { static_cast<SlowHost*>(user)->OnDrawn(uint64_t{high} << 32 | low); });
    player_->SetDecCallBack(this, [](uint8_t*, uint32_t, uint8_t*, uint8_t*, uint32_t, uint32_t, uint32_t,
                                     uint64_t stamp, uint32_t, void* user) {
      auto* self = static_cast<SlowHost*>(user);
      {
        const std::lock_guard lock(self->mutex_);
        self->handed_.push_back(self->stream_.PictureAt(stamp));
      }
      if (self->GetParam().work == Work::kInHand) self->Work();
    });
  }

  void OnDrawn(uint64_t stamp) {
    {
      const std::lock_guard lock(mutex_);
      const int picture = stream_.PictureAt(stamp);
      if (drawn_.empty() || drawn_.back() != picture) drawn_.push_back(picture);  // not a redraw
    }
    if (GetParam().work == Work::kInDraw) Work();
  }

  // Takes between the shortest and the longest time, spread over the range.
  void Work() {
    const Case& c = GetParam();
    const uint32_t cost = c.shortest_ms + (draws_++ * 37) % (c.longest_ms - c.shortest_ms + 1);
    const uint32_t start = GetTickCount();
    while (GetTickCount() - start < cost && !stopped_) std::this_thread::sleep_for(1ms);
  }

  // Plays in real time on the test's clock; gives, every frame's time, how far the picture on screen is behind the
  // stream: behind the newest frame that came in, or behind the time that a file has played.
  std::vector<int64_t> Play() {
    const uint32_t start = GetTickCount();
    const uint64_t first = stream_.frames.front().stamp;
    if (file_player_) Check(file_player_->Play());
    size_t next = 0;
    std::vector<int64_t> behind_ms;
    uint32_t sampled = 0;
    for (uint32_t passed = 0; passed < kPlayedMs; passed = GetTickCount() - start) {
      if (stream_player_) {
        for (; next < stream_.frames.size() && (stream_.frames[next].stamp - first) / 1000 <= passed; ++next) {
          const Frame& frame = stream_.frames[next];
          Check(stream_player_->InputFrameData(frame.type, frame.stamp, frame.data));
        }
      }
      if (passed >= sampled + kFrameMs) {
        sampled = passed;
        uint64_t on_screen = 0;
        if (stream_player_) stream_player_->GetPlayStamp(&on_screen);
        uint32_t file_ms = 0;
        if (file_player_) file_player_->GetPlayTime(&file_ms);
        behind_ms.push_back(stream_player_ ? static_cast<int64_t>(stream_.frames[next - 1].stamp / 1000) -
                                                 static_cast<int64_t>(on_screen / 1000)
                                           : static_cast<int64_t>(passed) - file_ms);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
      time_.Advance(kStepMs);
    }
    stopped_ = true;  // the clock stands still from now on
    return behind_ms;
  }

  std::vector<int> Drawn() const {
    const std::lock_guard lock(mutex_);
    return drawn_;
  }
  std::vector<int> Handed() const {
    const std::lock_guard lock(mutex_);
    return handed_;
  }

  ManualClock time_;
  Stream stream_;
  const TempDir dir_;
  std::unique_ptr<CBasePlayer> player_;
  CPlayerStream* stream_player_ = nullptr;
  CPlayerFile* file_player_ = nullptr;
  std::atomic<uint32_t> draws_ = 0;
  std::atomic<bool> stopped_ = false;
  mutable std::mutex mutex_;
  std::vector<int> drawn_;
  std::vector<int> handed_;
};

// Each a number higher than the one before.
bool Rises(const std::vector<int>& numbers) {
  return std::ranges::adjacent_find(numbers, std::greater_equal<>()) == numbers.end();
}

TEST_P(SlowHost, PlayKeepsThePaceOfTheStampsAndLeavesPicturesOut) {
  Open();
  const std::vector<int64_t> behind_ms = Play();
  const std::vector<int64_t> settled(behind_ms.begin() + kSettleMs / kFrameMs, behind_ms.end());
  const auto [least, most] = std::ranges::minmax(settled);
  EXPECT_LT(most, kMaxDelayMs) << testing::PrintToString(behind_ms);
  EXPECT_LE(most - least, kSteadyMs) << testing::PrintToString(behind_ms);
  if (GetParam().live) {
    EXPECT_GE(least, kMinDelayMs - kSteadyMs) << "the player keeps its minimum delay";
  }

  // Pictures are left out, and those that reach the host reach it once and in order. A host that is slow to draw is
  // still handed every picture; one that is slow to take them is handed those on screen.
  const std::vector<int> drawn = Drawn();
  const std::vector<int> handed = Handed();
  ASSERT_FALSE(drawn.empty());
  ASSERT_FALSE(handed.empty());
  EXPECT_TRUE(Rises(drawn)) << testing::PrintToString(drawn);
  EXPECT_TRUE(Rises(handed)) << testing::PrintToString(handed);
  EXPECT_LT(drawn.size(), (drawn.back() - drawn.front()) * 9 / 10);
  EXPECT_TRUE(std::ranges::includes(handed, drawn)) << "each picture on screen was handed over";
  if (GetParam().work == Work::kInDraw) {
    std::vector<int> every(handed.back() - handed.front() + 1);
    std::iota(every.begin(), every.end(), handed.front());
    EXPECT_EQ(handed, every);
  }
  EXPECT_LE(handed.back() - drawn.back(), 5) << "the host has been handed about what is on screen";
}

INSTANTIATE_TEST_SUITE_P(Hosts, SlowHost,
                         testing::Values(Case{true, Work::kInDraw, 30, 80}, Case{true, Work::kInDraw, 150, 150},
                                         Case{true, Work::kInHand, 30, 80}, Case{false, Work::kInDraw, 30, 80},
                                         Case{false, Work::kInDraw, 150, 150}, Case{false, Work::kInHand, 30, 80}),
                         NameOf);

}  // namespace
}  // namespace davoravevor::test
