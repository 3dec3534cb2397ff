/*
 * Plays a short red recording through the whole file player and checks that the pictures reach the
 * window by way of the device, that the play time follows the stamps, and that a snapshot and a
 * redraw still work after the end.
 */
#include <gtest/gtest.h>

#include "player/file_player.h"
#include "support/stream.h"
#include "support/wait.h"
#include "support/x_server.h"

namespace davoravevor::test {
namespace {

TEST(AcceleratedPlayer, PacesByStampsAndTakesSnapshotsAndRefreshesFromTheDevice) {
  const TempDir dir;
  XServer x;
  const HWND window = x.CreateWindow(320, 240);
  const Stream stream({.frames = 10, .fps = 100, .source = "color=c=red"});
  stream.WriteRecording(dir / "a.rec");
  const auto shows_red = [&] { return x.Capture(window).At(160, 120).IsNear({255, 0, 0}); };

  std::atomic<bool> ended = false;
  CPlayerFile player;
  ASSERT_EQ(player.OpenFile((dir / "a.rec").c_str(), 0), 0);
  player.SetPlayWnd(window);
  player.SetDecCBEx(nullptr, [](auto...) { ADD_FAILURE() << "a picture went through the display kit"; });
  player.SetEndCallBack(&ended, [](uint32_t, void* user) { *static_cast<std::atomic<bool>*>(user) = true; });
  ASSERT_EQ(player.Play(), 0);
  ASSERT_TRUE(Eventually([&] { return ended.load(); }));

  uint32_t ms = 0;
  player.GetPlayTime(&ms);
  // Ten frames at 100 a second are 10 ms apart, so the last one is at 90 ms.
  EXPECT_EQ(ms, 90U);
  EXPECT_TRUE(Eventually(shows_red));
  ASSERT_EQ(player.CaptureJPEG((dir / "a.jpg").c_str()), 0);
  EXPECT_EQ(ReferencePictures(dir / "a.jpg").at(0).height, 240);

  // Playback is over, so only the refresh can bring the red back.
  x.Clear(window);
  EXPECT_EQ(player.FlashWnd(true), 0);
  EXPECT_TRUE(Eventually(shows_red));
}

}  // namespace
}  // namespace davoravevor::test
