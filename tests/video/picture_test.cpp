/*
 * Checks how pictures are stored, filled up, drawn and queued. Fill puts flat pictures into a
 * holder, Push hands them to a queue, and Pop makes the next one the front, from where it is drawn
 * or read. Because each flat picture has a value of its own, IsAll can tell whether a buffer was
 * overwritten while still in use.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <numeric>
#include <set>
#include <thread>

#include "foundation/manual_clock.h"
#include "support/files.h"
#include "support/wait.h"
#include "support/x_server.h"
#include "video/decoder_rig.h"
#include "video/draw.h"

namespace davoravevor::test {
namespace {

using testing::ElementsAre;

// Fills a holder with a picture whose samples all have one value.
CVideoDecodeData* Fill(CVideoDecodeData* holder, uint8_t value, Size size = {100, 100}) {
  const std::vector<uint8_t> plane(size.GetArea(), value);
  // One plane serves for Y, U and V, as chroma needs only a quarter of its samples. It ends with
  // this call, so what is read from the holder later has to be stored elsewhere.
  holder->SetFrameHis({{plane.data(), size.width, plane.data(), plane.data(), size.width / 2, size}});
  return holder;
}

// Looks at all of Y but only at the last sample of V.
bool IsAll(const CVideoDecodeData& holder, uint8_t value) {
  const Picture picture = CopyOf(holder.GetPlanes());
  return !holder.IsEmpty() && std::ranges::count(picture.y, value) == std::ssize(picture.y) &&
         picture.v.back() == value;
}

// A display without a window, and the stamps of what was drawn on it.
struct CountingDisplay {
  // The draw object keeps this address, so a CountingDisplay has to stay where it was made.
  CountingDisplay() {
    draw.SetDisplayCB(this, [](uint32_t, HWND, uint32_t, uint32_t, uint64_t stamp, uint32_t, uint32_t, uint32_t,
                               void* user) { static_cast<CountingDisplay*>(user)->stamps.push_back(stamp); });
  }

  CDraw draw;
  std::vector<uint64_t> stamps;
};

TEST(Picture, FillsEverySizeUpWithoutReadingPastThePlanes) {
  CVideoDecodeData holder;
  for (int width = 1; width <= 8; ++width) {
    for (int height = 1; height <= 8; ++height) {
      const Size chroma = ChromaSizeOf({width, height});
      // The planes are exactly as large as the picture, with no spare bytes at the end of a row or
      // plane.
      Picture source = {width, height, std::vector<uint8_t>(width * height), std::vector<uint8_t>(chroma.GetArea()),
                        std::vector<uint8_t>(chroma.GetArea())};
      // Y counts from 0 to at most 63, U starts at 100 and V at 200, so a sample from a wrong
      // place or plane shows up.
      std::iota(source.y.begin(), source.y.end(), 0);
      std::iota(source.u.begin(), source.u.end(), 100);
      std::iota(source.v.begin(), source.v.end(), 200);
      ASSERT_TRUE(holder.SetFrameHi265(
          {.planes = {source.y.data(), width, source.u.data(), source.v.data(), chroma.width, {width, height}}}));
      ASSERT_EQ(CopyOf(holder.GetHi265Output()->planes), RoundedUp(source));
    }
  }
}

TEST(Picture, SharesAnFFmpegFrameThatNeedsNoFillingUp) {
  CFramePool pool;
  for (const int width : {104, 102}) {
    const FramePtr frame = MakeFrame();
    ASSERT_TRUE(pool.Allocate(frame.get(), width, 100));
    CVideoDecodeData holder;
    ASSERT_TRUE(holder.SetFrameAVFrame(*frame));
    EXPECT_EQ(holder.GetAVFrame()->width, 104);
    // 104 is a multiple of 4, so the frame's own memory is used. 102 has to be filled up to 104,
    // which takes other memory.
    EXPECT_EQ(holder.GetPlanes().y == frame->data[0], width == 104);
    holder.Release();
    // Only the frame itself still refers to its buffer after the release.
    EXPECT_EQ(av_buffer_get_ref_count(frame->buf[0]), 1);
  }
}

TEST(Picture, OutlastsAnEmptySourceButNotALackOfMemory) {
  CVideoDecodeData holder;
  EXPECT_FALSE(Fill(&holder, 7)->SetFrameHis({}));
  EXPECT_TRUE(IsAll(holder, 7));
  // The limit holds for FFmpeg's allocations in the whole process, so it is lifted again below.
  // The 40000 luma samples of a 200 x 200 picture exceed it, and the holder ends up empty instead
  // of keeping the 7.
  av_max_alloc(10000);
  EXPECT_TRUE(Fill(&holder, 8, {200, 200})->IsEmpty());
  av_max_alloc(INT_MAX);
  EXPECT_TRUE(IsAll(*Fill(&holder, 9, {200, 200}), 9));
}

TEST(Picture, IsDrawnAgainOnlyAfter16MsButANewOneAlways) {
  ManualClock clock(0);
  CountingDisplay display;
  CVideoDecodeData holder;
  CVideoDecodeQueue queue(2);
  std::vector<uint64_t> expected;
  for (uint64_t stamp = 1; stamp < 15; ++stamp) {
    // The clock stands still in this loop, so each picture is drawn for being new and not for the
    // time that has passed.
    ASSERT_TRUE(queue.Push(Fill(&holder, 0), stamp) && queue.Pop());
    EXPECT_TRUE(queue.Front()->DrawFrame(&display.draw));
    expected.push_back(stamp);
  }
  clock.Advance(15);
  // Drawing too early still returns true, though the display gets nothing. One more millisecond
  // makes 16, and the same picture is drawn again.
  EXPECT_TRUE(queue.Front()->DrawFrame(&display.draw));
  EXPECT_EQ(display.stamps, expected);
  clock.Advance(1);
  EXPECT_TRUE(queue.Front()->DrawFrame(&display.draw));
  EXPECT_EQ(display.stamps.size(), expected.size() + 1);
}

TEST(Picture, ThatIsMissingIsPassedOverQuietlyAndOneTooSmallWithALine) {
  const TempDir state;
  // The folder starts empty, so a file in it shows that something was logged.
  setenv("XDG_STATE_HOME", state.path().c_str(), 1);
  CountingDisplay display;
  CVideoDecodeData holder;
  EXPECT_FALSE(holder.DrawFrame(&display.draw));
  EXPECT_TRUE(std::filesystem::is_empty(state.path()));

  EXPECT_FALSE(Fill(&holder, 0, {96, 720})->DrawFrame(&display.draw));
  EXPECT_FALSE(holder.DrawFrame(&display.draw));
  EXPECT_FALSE(std::filesystem::is_empty(state.path()));
  EXPECT_FALSE(Fill(&holder, 0)->DrawFrame(nullptr));
  EXPECT_THAT(display.stamps, ElementsAre());
}

TEST(Picture, ReachesTheWindowThroughChangesOfSize) {
  XServer server;
  const HWND window = server.CreateWindow(320, 180);
  CDraw display;
  display.SetHwnd(window);
  DecoderRig rig(ZOVORURE_VIDEO_H265);
  const std::tuple<Size, std::string, Rgb> clips[] = {{{320, 240}, "red", {255, 0, 0}},
                                                      {{1918, 1078}, "blue", {0, 0, 255}}};
  for (const auto& [size, name, colour] : clips) {
    rig.DecodeAll(MakeClip({.codec = ClipCodec::kH265,
                            .width = size.width,
                            .height = size.height,
                            .frames = 1,
                            .source = "color=c=" + name}));
    // Drawing is repeated until the window shows the colour. Two opposite corners are compared, so
    // the picture has to fill the window.
    EXPECT_TRUE(Eventually([&, wanted = colour] {
      rig.decoder->DrawFrame(&display);
      const Screenshot shot = server.Capture(window);
      return shot.At(0, 0).IsNear(wanted) && shot.At(319, 179).IsNear(wanted);
    })) << name;
  }
  // 1918 x 1078 filled up to multiples of 4.
  EXPECT_EQ(display.GetSize(), (Size{1920, 1080}));
}

TEST(PictureQueue, HandsPicturesOnInOrderUpToItsCapacity) {
  CVideoDecodeData holder;
  CVideoDecodeQueue queue(2);
  EXPECT_FALSE(queue.Pop());
  EXPECT_FALSE(queue.Push(nullptr, 0));
  EXPECT_TRUE(queue.Push(Fill(&holder, 1), 10));
  EXPECT_TRUE(queue.Push(Fill(&holder, 2), 20));
  // A refused push leaves the holder its picture, which is queued below with the same stamp.
  EXPECT_FALSE(queue.Push(Fill(&holder, 3), 30));
  EXPECT_FALSE(queue.Front() || queue.GetPrevious());

  EXPECT_EQ(queue.PeekNextStamp(), 10);
  ASSERT_TRUE(queue.Pop() && queue.Push(&holder, 30) && queue.Pop());
  EXPECT_EQ(queue.GetPrevious()->stamp(), 10);
  EXPECT_TRUE(IsAll(*queue.GetNext(), 3));

  // Clearing drops what waits but leaves the front picture in place.
  queue.Clear();
  EXPECT_EQ(queue.PeekNextStamp(), std::nullopt);
  EXPECT_TRUE(IsAll(*queue.Front(), 2));
  // The push of stamp 30 took the holder's picture, and it hasn't been filled since.
  ASSERT_TRUE(queue.Push(&holder, 40) && queue.Pop());
  EXPECT_TRUE(queue.Front()->IsEmpty()) << "only a stamp was queued";
}

TEST(PictureQueue, KeepsAHeldPictureWholeAndReusesTheRest) {
  CVideoDecodeData holder;
  auto queue = std::make_unique<CVideoDecodeQueue>(2);
  ASSERT_TRUE(queue->Push(Fill(&holder, 0), 0) && queue->Pop());
  const PictureRef held = queue->Front();

  std::set<const uint8_t*> planes;
  for (uint8_t value = 1; value < 50; ++value) {
    ASSERT_TRUE(queue->Push(Fill(&holder, value), value) && queue->Pop());
    planes.insert(queue->Front()->GetPlanes().y);
  }
  // The 49 pictures share two buffers in turn. Had the held picture's buffer been reused, its
  // zeros would be gone.
  EXPECT_EQ(planes.size(), 2);
  queue.reset();
  EXPECT_TRUE(IsAll(*held, 0));
  EXPECT_EQ(held->stamp(), 0);
}

TEST(PictureQueue, LetsThreadsReadAndDrawWhilePlaybackMoves) {
  CVideoDecodeQueue queue(2);
  CDraw display;
  std::atomic<int> looks = 0;
  const auto look = [&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      const PictureRef picture = queue.Front();
      if (!picture) continue;
      picture->DrawFrame(&display);
      // The stamp is cut to 8 bits just as Fill's value is, so picture 300 holds 44 and is
      // compared with 44.
      ASSERT_TRUE(IsAll(*picture, picture->stamp()));
      ++looks;
    }
  };
  // Declared after the queue and the display, so the threads are stopped and joined before those
  // are destroyed.
  const std::jthread first(look), second(look);
  CVideoDecodeData holder;
  for (int i = 0; looks < 500 && !HasFailure(); ++i) {
    // The width changes between 100 and 104 every 50 pictures, so buffers are also replaced while
    // the threads read.
    ASSERT_TRUE(queue.Push(Fill(&holder, i, {100 + i / 50 % 2 * 4, 100}), i) && queue.Pop());
  }
}

}  // namespace
}  // namespace davoravevor::test
