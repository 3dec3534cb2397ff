/*
 * Runs fifteen channels of a group at once and judges them by the pixels in their windows. Feed
 * hands the same frames to each channel, OnScreen turns the windows back into picture numbers, and
 * Due works out from the group's clock how far play may have come. PlayTo joins these: it watches
 * play against the clock, then pauses the group so that a test can compare all windows with one
 * number.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "api/player_host.h"
#include "support/files.h"
#include "support/mp4_probe.h"
#include "support/native_recording.h"
#include "support/wait.h"
#include "support/x_server.h"

namespace davoravevor::test {
namespace {

constexpr int kPictures = 100;
constexpr uint32_t kAll = ZOVORURE_ALL_CHANNELS;

// Fifteen channels in windows. Each picture is a flat grey that tells its number.
class Group : public testing::Test {
 protected:
  Group() {
    EXPECT_EQ(ZOVORURE_MPBOpenPlayHandle(&group_, ZOVORURE_MAX_CHANNELS), 0);
    // Channel i has id 100 + i, so an id can't pass for an index: id 103 is index 3. Input goes by
    // id, while calls such as MPBCaptureJPEG go by index.
    for (int i = 0; i < ZOVORURE_MAX_CHANNELS; ++i) {
      ids_.push_back(100 + i);
      windows_.push_back(x_.CreateWindow(16, 16, 16 * i));
    }
    EXPECT_EQ(ZOVORURE_MPBSetPlayWnd(group_, windows_.data()), 1);
    EXPECT_EQ(Input(0, stream_.frames[0]), -1) << "not yet open";
    EXPECT_EQ(ZOVORURE_MPBOpenStream(group_, ids_.data(), 0, 0, 100000, 0), 0);
  }
  ~Group() override { EXPECT_EQ(ZOVORURE_MPBClosePlayHandle(group_), 1); }

  int Input(uint32_t id, const Frame& frame) {
    return ZOVORURE_MPBInputFrameData(group_, id, frame.data.data(), frame.data.size(), frame.type, frame.stamp);
  }

  void Feed(int first, int end) {
    for (int i = first; i < end; ++i) {
      for (const uint32_t id : ids_) EXPECT_EQ(Input(id, stream_.frames[i]), 0);
    }
  }

  // Undoes the grey of the stream: luma 20 + 2N in limited range comes out as 1.164 * (4 + 2N).
  // Picture 12 has a green of about 33; 33 / 1.164 is 28.4, less 4 and halved 12.2, which rounds
  // to 12. A window still in the background colour gives -1.
  std::vector<int> OnScreen() {
    std::vector<int> pictures;
    for (const HWND window : windows_) {
      const Rgb grey = x_.Capture(window).At(8, 8);
      pictures.push_back(grey == XServer::kBackground ? -1
                                                      : static_cast<int>(std::lround((grey.green / 1.164 - 4) / 2)));
    }
    return pictures;
  }

  bool AwaitAllAt(int picture) {
    return Eventually([&] { return OnScreen() == std::vector(windows_.size(), picture); });
  }

  // The last picture that the clock has released; -1 before it starts, when its stamp is 0.
  int Due() {
    uint64_t stamp = 0;
    ZOVORURE_MPBGetPlayStamp(group_, &stamp);
    // Pictures may be out up to 499'999 µs ahead of the stamp. With the stamp on picture 0 that is
    // 499'999 / 40'000 = 12, where a paused group with full input stands. Stamps are unsigned, so
    // this return also keeps the subtraction below from wrapping round.
    if (stamp + 499'999 < stream_.StampOf(0)) return -1;
    return std::min<int>(kPictures - 1, (stamp + 499'999 - stream_.StampOf(0)) / 40'000);
  }

  // Plays up to `picture` and pauses there. No channel may ever be ahead of the clock.
  int PlayTo(int picture) {
    EXPECT_TRUE(Eventually([&] {
      // The screen is read before the clock. The clock runs on in between, so the other order
      // could catch a picture released after Due was taken and fail for no reason.
      const std::vector<int> pictures = OnScreen();
      EXPECT_LE(std::ranges::max(pictures), Due());
      return Due() >= picture;
    }));
    ZOVORURE_MPBPause(group_, 1);
    // The clock may have passed `picture` before the pause takes hold, so callers go on from the
    // number returned.
    return Due();
  }

  XServer x_;
  // Greys run from 20 to 218 in steps of only 2, so the encoder must lose next to nothing, hence
  // qp=1. Pictures 0, 10, 20 and so on are I-frames.
  const Stream stream_{{.width = 128,
                        .height = 128,
                        .frames = kPictures,
                        .gop = 10,
                        .filter = "geq=lum=20+2*N:cb=128:cr=128",
                        .encoder_params = "qp=1"}};
  ZOVORURE_Group* group_ = nullptr;
  std::vector<uint32_t> ids_;
  std::vector<HWND> windows_;
};

TEST_F(Group, KeepsFifteenChannelsInStep) {
  uint32_t seconds = 7;
  ZOVORURE_MPBGetPlayTime(group_, &seconds);
  EXPECT_EQ(seconds, 0U);
  ZOVORURE_MPBPause(group_, 1);
  Feed(0, kPictures);
  ASSERT_TRUE(AwaitAllAt(12)) << testing::PrintToString(OnScreen());
  int32_t backlog = 0;
  ZOVORURE_MPBGetVideoFrameMaxSecond(group_, &backlog);
  // From picture 0 to 99 it is 99 * 40 ms = 3.96 s, and from 12 it is 3.48 s; in whole seconds
  // both are 3.
  EXPECT_EQ(backlog, 3);

  ZOVORURE_MPBPause(group_, 0);
  int picture = PlayTo(22);
  ASSERT_TRUE(AwaitAllAt(picture));
  // PlayTo left the group paused and nothing unpauses it here: setting a rate has to start play
  // again, or the next PlayTo would time out.
  ZOVORURE_MPBSetPlayRate(group_, 2);
  picture = PlayTo(picture + 12);
  ASSERT_TRUE(AwaitAllAt(picture));
  ZOVORURE_MPBSetPlayRate(group_, -2);
  picture = PlayTo(picture + 3);
  ASSERT_TRUE(AwaitAllAt(picture));

  for (int step = 1; step <= 3; ++step) {
    EXPECT_EQ(ZOVORURE_MPBPlayOneFrame(group_, kAll, 0, 0), 0);
    ASSERT_TRUE(AwaitAllAt(++picture));
  }
  EXPECT_EQ(ZOVORURE_MPBPlayOneFrame(group_, kAll, 1, 1), 0);
  // Stepping back lands on the last I-frame before the current picture. From 43 that is 42 / 10 *
  // 10 = 40; the - 1 makes 40 itself go back to 30.
  picture = (picture - 1) / 10 * 10;
  ASSERT_TRUE(AwaitAllAt(picture));
  uint64_t stamp = 0;
  ZOVORURE_MPBGetPlayStamp(group_, &stamp);
  EXPECT_EQ(stamp, stream_.StampOf(picture));

  ZOVORURE_MPBSetPlayRate(group_, 4);
  EXPECT_TRUE(AwaitAllAt(kPictures - 1)) << "the last pictures are shown when input ends";
}

TEST_F(Group, WaitsForInputAndStartsOverAfterAReset) {
  Feed(50, 60);
  ASSERT_TRUE(AwaitAllAt(59));
  Feed(60, 80);
  ASSERT_TRUE(AwaitAllAt(79));
  EXPECT_EQ(ZOVORURE_MPBResetStream(group_, kAll), 0);
  Feed(0, 5);
  EXPECT_TRUE(AwaitAllAt(4));

  EXPECT_EQ(ZOVORURE_MPBSetPlayBackIFrame(group_, 1), 0);
  // Multiples of 10 are I-frames and decode alone. Their stamps go down here, and the clock must
  // follow without a reset.
  for (const int picture : {40, 30, 20}) {
    Feed(picture, picture + 1);
    EXPECT_TRUE(AwaitAllAt(picture));
  }
}

// A damaged stream may carry an attribute block without its magic, or one cut short. The channels pass over it, and so
// does the clock: it neither starts over nor waits for the next I-frame.
TEST_F(Group, PassesOverADamagedAttributeBlock) {
  Feed(0, kPictures / 2);
  int picture = PlayTo(12);
  ASSERT_TRUE(AwaitAllAt(picture));
  uint64_t paused_at = 0;
  ZOVORURE_MPBGetPlayStamp(group_, &paused_at);

  StreamAttr damaged = stream_.attr;
  damaged.magic = 0x40000000;
  for (const uint32_t length : {uint32_t{sizeof damaged}, uint32_t{sizeof damaged - 1}}) {
    EXPECT_EQ(ZOVORURE_MPBInputFrameData(group_, ids_[0], &damaged, length, ZOVORURE_FRAME_STREAM_ATTR, 0), 0);
  }
  Linger();
  uint64_t stamp = 0;
  ZOVORURE_MPBGetPlayStamp(group_, &stamp);
  EXPECT_EQ(stamp, paused_at);

  ZOVORURE_MPBPause(group_, 0);
  picture = PlayTo(picture + 10);
  EXPECT_LT(picture, kPictures / 2) << "no jump to the I-frame after the block";
  EXPECT_TRUE(AwaitAllAt(picture));
}

// A block for one channel reaches all, and one that is the same as before leaves every recording running.
TEST_F(Group, RecordsEveryChannelThroughTheSameAttributesAgain) {
  const TempDir dir;
  const auto start = [&](const std::string& native, const std::string& mp4) {
    EXPECT_EQ(ZOVORURE_MPBStartPlayRecord(group_, 0, (dir / native).c_str(), ZOVORURE_PATH_NARROW), 0);
    EXPECT_EQ(ZOVORURE_MPBStartPlayRecord(group_, 1, (dir / mp4).c_str(), ZOVORURE_PATH_NARROW), 0);
  };
  const auto recording = [&](uint32_t index) { return ZOVORURE_MPBGetPlayRecordStatus(group_, index) == 0; };
  StreamAttr same = stream_.attr;
  EXPECT_EQ(ZOVORURE_MPBSetStreamAttr(group_, kAll, &same, sizeof same), 0);  // what an MP4 file begins with
  start("a.rec", "a.mp4");
  Feed(0, kPictures / 2);
  // The same attributes come by three routes: as a frame by id, by index, and for all channels.
  EXPECT_EQ(ZOVORURE_MPBInputFrameData(group_, ids_[1], &same, sizeof same, ZOVORURE_FRAME_STREAM_ATTR, 0), 0);
  EXPECT_EQ(ZOVORURE_MPBSetStreamAttr(group_, 1, &same, sizeof same), 0);
  EXPECT_EQ(ZOVORURE_MPBSetStreamAttr(group_, kAll, &same, sizeof same), 0);
  EXPECT_TRUE(recording(0) && recording(1));
  Feed(kPictures / 2, kPictures);
  EXPECT_EQ(ZOVORURE_MPBStopPlayRecord(group_, 0), 0);
  EXPECT_EQ(ZOVORURE_MPBStopPlayRecord(group_, 1), 0);
  const std::vector<NativeRecord> records = ReadNativeRecording(dir / "a.rec").records;
  EXPECT_EQ(std::ranges::count_if(records, [](const NativeRecord& record) { return record.IsVideo(); }), kPictures);
  EXPECT_EQ(SamplesOf(dir / "a.mp4", 'v').size(), size_t{kPictures});

  start("b.rec", "b.mp4");
  StreamAttr other_sound = stream_.attr;
  other_sound.audio_codec = ZOVORURE_AUDIO_G711U;
  EXPECT_EQ(
      ZOVORURE_MPBInputFrameData(group_, ids_[1], &other_sound, sizeof other_sound, ZOVORURE_FRAME_STREAM_ATTR, 0), 0);
  EXPECT_FALSE(recording(0) || recording(1)) << "other sound ends the recordings of all channels";
}

TEST_F(Group, AddressesChannelsByIdAndByIndex) {
  ZOVORURE_Group* other = nullptr;
  EXPECT_EQ(ZOVORURE_MPBOpenPlayHandle(&other, 0), 1);
  EXPECT_EQ(ZOVORURE_MPBOpenPlayHandle(&other, 16), 1);
  EXPECT_EQ(other, nullptr);

  EXPECT_EQ(Input(0, stream_.frames[0]), 1);
  EXPECT_EQ(Input(103, stream_.frames[0]), 0);
  EXPECT_TRUE(Eventually([&] { return OnScreen()[3] == 0; }));
  EXPECT_EQ(std::ranges::count(OnScreen(), -1), 14);

  const TempDir dir;
  EXPECT_EQ(ZOVORURE_MPBCaptureJPEG(group_, 3, (dir / "a.jpg").c_str()), 0);
  // Index 4 is valid but has had no input, which gives -1; kAll names no single picture and gives
  // 1, as index 15 does for the volume.
  EXPECT_EQ(ZOVORURE_MPBCaptureJPEG(group_, 4, (dir / "a.jpg").c_str()), -1);
  EXPECT_EQ(ZOVORURE_MPBCaptureJPEG(group_, kAll, (dir / "a.jpg").c_str()), 1);
  EXPECT_EQ(ZOVORURE_MPBSetVolume(group_, 50, 14), 0);
  EXPECT_EQ(ZOVORURE_MPBSetVolume(group_, 5, 15), 1);
  EXPECT_EQ(ZOVORURE_MPBStopSound(group_, 3), 0) << "whatever the channel says";
  EXPECT_EQ(ZOVORURE_MPBStopPlayRecord(group_, 3), 1);
  EXPECT_EQ(ZOVORURE_MPBStopPlayRecord(group_, kAll), 0);
  EXPECT_EQ(ZOVORURE_MPBSeekIFramStamp(group_, 5), 1);

  EXPECT_EQ(ZOVORURE_MPBCloseStream(group_), 0);
  EXPECT_EQ(Input(103, stream_.frames[0]), -1);
  // The windows set in the constructor outlast the closed stream, so they aren't set again. Input
  // restarts at I-frame 10.
  EXPECT_EQ(ZOVORURE_MPBOpenStream(group_, ids_.data(), 0, 0, 100000, 0), 0);
  Feed(10, 12);
  EXPECT_TRUE(AwaitAllAt(11));
}

}  // namespace
}  // namespace davoravevor::test
