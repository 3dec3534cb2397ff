// The players' operations that no export reaches.

#include <gmock/gmock.h>

#include "player/file_player.h"
#include "support/files.h"
#include "support/stream.h"
#include "support/wait.h"

namespace davoravevor::test {
namespace {

// The fixture is itself the player, so that tests can reach its protected queue, lock and play
// position. Its own members are destroyed before the player base, so TearDown closes the player
// while the directory and the stream still exist.
class PlayerExtras : public testing::Test, protected CPlayerFile {
 protected:
  void SetUp() override {
    stream_.WriteRecording(dir_ / "a.rec");
    ASSERT_EQ(OpenFile((dir_ / "a.rec").c_str(), 0), 0);
  }

  void TearDown() override { Close(); }

  const TempDir dir_;
  const Stream stream_{{.frames = 15, .gop = 5, .fps = 100}};
};

TEST_F(PlayerExtras, DecodesAndDrawsWithoutThreadsFromTheFirstIFrameOn) {
  // Frames 3 and 4 build on the I-frame 0, which isn't in the queue, so drawing can't begin before
  // I-frame 5.
  for (size_t i = 3; i < 7; ++i) {
    video_queue_.WriteFrame(stream_.frames[i].type, stream_.frames[i].stamp, stream_.frames[i].data);
  }
  const PlayLock::Guard guard(play_lock_);
  std::vector<int> drawn;
  while (DecodeAndDrawFrame()) drawn.push_back(stream_.PictureAt(play_position_));
  EXPECT_THAT(drawn, testing::ElementsAre(5, 6));
  EXPECT_TRUE(display_.IsInitialized());
}

TEST_F(PlayerExtras, PlaysAFileBackwardByItsIFrames) {
  Play();
  while (PlayOneIFrame(true) == 0) continue;
  // Stepping forward has failed by now, which leaves the last I-frame, 10, on screen.
  std::vector<int> shown = {stream_.PictureAt(play_position_)};
  EXPECT_TRUE(Eventually([&] {
    const PlayLock::Guard guard(play_lock_);
    PlayStepBackward();
    // A try may leave the picture as it was, so just a change is noted.
    if (stream_.PictureAt(play_position_) != shown.back()) shown.push_back(stream_.PictureAt(play_position_));
    return shown.back() == 0;
  }));
  EXPECT_THAT(shown, testing::ElementsAre(10, 5, 0));
}

}  // namespace
}  // namespace davoravevor::test
