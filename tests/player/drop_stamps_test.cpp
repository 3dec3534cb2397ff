// A stream player that drops frames because it has fallen behind hands on every picture with its own stamp. Each
// picture carries its number, so that the stamp that comes with it can be checked.

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <thread>

#include "foundation/manual_clock.h"
#include "player/stream_player.h"
#include "support/stream.h"
#include "support/wait.h"

namespace davoravevor::test {
namespace {

using namespace std::chrono_literals;

constexpr int kPictures = 750;
constexpr int kNumberBits = 10;
constexpr int kWidth = 16 * kNumberBits;
constexpr uint32_t kFrameMs = 40;
constexpr int32_t kQueueBytes = 16 << 20;  // more than the stream, so that the queue never grows

// Every picture that the player gives the host, named by its number: decoded (DecCallBack) and drawn (DecCBEx), and
// the play stamp while it is drawn.
class StampWatcher {
 public:
  StampWatcher(const Stream& stream, CPlayerStream& player) : stream_(stream), player_(player) {
    player.SetDecCallBack(this, [](uint8_t* y, uint32_t y_stride, uint8_t*, uint8_t*, uint32_t, uint32_t, uint32_t,
                                   uint64_t stamp, uint32_t, void* user) {
      static_cast<StampWatcher*>(user)->Note("DecCallBack", ReadNumber(y, y_stride, kNumberBits), stamp);
    });
    player.SetDecCBEx(this, [](const uint8_t* picture, uint32_t, uint32_t width, uint32_t, uint32_t low, uint32_t high,
                               void* user) {
      static_cast<StampWatcher*>(user)->OnDrawn(ReadNumber(picture, width, kNumberBits), uint64_t{high} << 32 | low);
    });
  }

  // Without repeats.
  std::vector<int> Drawn() const {
    const std::lock_guard lock(mutex_);
    return drawn_;
  }

  std::set<std::string> Misstamped() const {
    const std::lock_guard lock(mutex_);
    return misstamped_;
  }

 private:
  void OnDrawn(int number, uint64_t stamp) {
    uint64_t play_stamp = 0;
    player_.GetPlayStamp(&play_stamp);
    Note("DecCBEx", number, stamp);
    Note("GetPlayStamp", number, play_stamp);
    const std::lock_guard lock(mutex_);
    if (drawn_.empty() || drawn_.back() != number) drawn_.push_back(number);
  }

  void Note(const char* where, int number, uint64_t stamp) {
    const int stamped_as = stream_.PictureAt(stamp);
    if (stamped_as == number) return;
    const std::lock_guard lock(mutex_);
    misstamped_.insert(std::string(where) + ": picture " + std::to_string(number) + " with the stamp of " +
                       std::to_string(stamped_as));
  }

  const Stream& stream_;
  CPlayerStream& player_;
  mutable std::mutex mutex_;
  std::vector<int> drawn_;
  std::set<std::string> misstamped_;
};

enum class Footage { kBFramesStampedAsSent, kH265BFramesStampedAsSent, kNoBFrames };

enum class Fall {
  kNone,            // frames come one at a time, and all are shown
  kLiveOverflow,    // live, 0.1 s to 1 s of delay, and all frames at once
  kDirectOverflow,  // direct, with a picture callback that is slower than the input
  kDecoderSkip,     // live with a long delay, and more than 500 frames at once in the middle of a group
  kPausedOverflow,  // live and paused, 20 s over its maximum delay, and stepped through what is left
};

const Stream& FootageOf(Footage footage) {
  static std::map<Footage, std::unique_ptr<Stream>> made;
  std::unique_ptr<Stream>& stream = made[footage];
  if (!stream) {
    stream = std::make_unique<Stream>(
        ClipOptions{.codec = footage == Footage::kH265BFramesStampedAsSent ? ClipCodec::kH265 : ClipCodec::kH264,
                    .width = kWidth,
                    .height = 128,
                    .frames = kPictures,
                    .gop = 25,
                    .b_frames = footage == Footage::kNoBFrames ? 0 : 2,
                    .filter = NumberingFilter()});
    if (footage != Footage::kNoBFrames) stream->StampAsSent();
  }
  return *stream;
}

class DropStamps : public testing::TestWithParam<std::tuple<Footage, Fall>> {
 protected:
  void SetUp() override {
    const auto [footage, fall] = GetParam();
    stream_ = &FootageOf(footage);
    const bool direct = fall == Fall::kDirectOverflow || fall == Fall::kNone;
    ASSERT_EQ(player_.SetStreamMode(direct ? ZOVORURE_STREAM_DIRECT : ZOVORURE_STREAM_LIVE), 0);
    ASSERT_EQ(player_.OpenStream(kQueueBytes, 0), 0);
    ASSERT_EQ(player_.SetDelayTime(100, fall == Fall::kDecoderSkip ? 60000 : 1000), 0);
    ASSERT_EQ(player_.SetStreamAttr({reinterpret_cast<const uint8_t*>(&stream_->attr), sizeof stream_->attr}), 0);
    watcher_ = std::make_unique<StampWatcher>(*stream_, player_);
  }

  void TearDown() override { player_.CloseStream(); }

  void Input(int from, int to) {
    for (int i = from; i < to; ++i) {
      const Frame& frame = stream_->frames[i];
      ASSERT_EQ(player_.InputFrameData(frame.type, frame.stamp, frame.data), 0) << i;
    }
  }

  bool IsQueueEmpty() {
    uint32_t free = 0;
    player_.GetSourceBufferRemain(&free);
    return free == kQueueBytes;
  }

  // Moves the clock on, a picture's time for each millisecond, until the picture on screen is one of the last few,
  // which a live player may hold back for its minimum delay.
  void PlayOut() {
    EXPECT_TRUE(Eventually([&] {
      time_.Advance(kFrameMs);
      std::this_thread::sleep_for(1ms);
      uint64_t stamp = 0;
      player_.GetPlayStamp(&stamp);
      return stamp >= stream_->StampOf(kPictures - 10);
    }));
  }

  ManualClock time_;
  const Stream* stream_ = nullptr;
  CPlayerStream player_;
  std::unique_ptr<StampWatcher> watcher_;
};

TEST_P(DropStamps, EveryPictureComesWithItsOwnStamp) {
  const auto [footage, fall] = GetParam();
  switch (fall) {
    case Fall::kNone:
      for (int i = 0; i < kPictures; ++i) {
        Input(i, i + 1);
        ASSERT_TRUE(Eventually([&] { return IsQueueEmpty(); }));
      }
      break;
    case Fall::kLiveOverflow:
      Input(0, kPictures);
      PlayOut();
      break;
    case Fall::kDirectOverflow:
      // Each time that more than 50 frames wait, wherever decoding has got to in its group.
      player_.SetDisplayCallBack(nullptr, [](HWND, uint32_t, uint32_t, uint64_t, uint32_t, uint32_t, void*) {
        std::this_thread::sleep_for(12ms);
      });
      for (int i = 0; i < kPictures; ++i) {
        Input(i, i + 1);
        std::this_thread::sleep_for(5ms);
      }
      ASSERT_TRUE(Eventually([&] { return IsQueueEmpty(); }));
      player_.SetDisplayCallBack(nullptr, nullptr);
      break;
    case Fall::kPausedOverflow:
      // Play can't catch up while it is paused, so the decode thread drops what lies over the maximum delay.
      Input(0, 10);
      std::this_thread::sleep_for(150ms);
      player_.Pause(true);
      Input(10, kPictures);
      {
        uint32_t rest = 0;
        for (int i = 10; i < kPictures; ++i) rest += stream_->frames[i].data.size();
        ASSERT_TRUE(Eventually([&] {
          uint32_t free = 0;
          player_.GetSourceBufferRemain(&free);
          return free > kQueueBytes - rest;
        }));
      }
      for (int i = 0; i < 5; ++i) ASSERT_EQ(player_.OneByOne(), 0);
      player_.Pause(false);
      PlayOut();
      break;
    case Fall::kDecoderSkip:
      Input(0, 10);
      std::this_thread::sleep_for(150ms);  // the decoder takes what the pictures waiting leave room for
      Input(10, kPictures);
      PlayOut();
      break;
  }
  const int held_back = footage == Footage::kNoBFrames ? 0 : 2;
  if (fall == Fall::kNone) {
    // The last picture may still be on its way from the decoder to the screen.
    (void)Eventually([&] { return watcher_->Drawn().size() >= static_cast<size_t>(kPictures - held_back); },
                     std::chrono::seconds(10));
  }
  const std::vector<int> drawn = watcher_->Drawn();
  ASSERT_FALSE(drawn.empty());
  EXPECT_THAT(watcher_->Misstamped(), testing::IsEmpty());
  EXPECT_TRUE(std::ranges::is_sorted(drawn) && std::ranges::adjacent_find(drawn) == drawn.end())
      << testing::PrintToString(drawn);
  if (fall == Fall::kNone) {
    // The pictures that a decoder holds back for reordering come out with the frames after them.
    std::vector<int> all(kPictures - held_back);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_THAT(drawn, testing::IsSupersetOf(all)) << testing::PrintToString(drawn);
  } else {
    EXPECT_LT(drawn.size(), kPictures - 10U) << "frames were dropped";
  }
}

std::string NameOf(const testing::TestParamInfo<DropStamps::ParamType>& info) {
  const auto [footage, fall] = info.param;
  const std::string footages[] = {"BFramesStampedAsSent", "H265BFramesStampedAsSent", "NoBFrames"};
  const std::string falls[] = {"NothingDropped", "LiveOverflow", "DirectOverflow", "DecoderSkip", "PausedOverflow"};
  return footages[static_cast<int>(footage)] + "_" + falls[static_cast<int>(fall)];
}

INSTANTIATE_TEST_SUITE_P(Streams, DropStamps,
                         testing::Combine(testing::Values(Footage::kBFramesStampedAsSent,
                                                          Footage::kH265BFramesStampedAsSent, Footage::kNoBFrames),
                                          testing::Values(Fall::kNone, Fall::kLiveOverflow, Fall::kDirectOverflow,
                                                          Fall::kDecoderSkip, Fall::kPausedOverflow)),
                         NameOf);

}  // namespace
}  // namespace davoravevor::test
