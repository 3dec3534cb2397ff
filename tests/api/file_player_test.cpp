/*
 * Plays short generated recordings through the exported calls and checks which pictures appear,
 * when, and with what sound. Each test writes a stream to a temporary recording, opens it in a
 * `Host` that notes what the callbacks deliver, then drives play, steps, seeks and rate changes
 * from the test thread while the player draws on its own. Pictures are named by index and compared
 * by hash with reference pictures decoded from the same clip. Since play is asynchronous, tests
 * wait for a picture, an end or a condition before they judge, and step tests first pause on
 * picture 0.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

#include "api/player_host.h"
#include "support/files.h"
#include "support/process.h"
#include "support/sound_rig.h"
#include "support/wait.h"
#include "support/x_server.h"

namespace davoravevor::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

// The odd start value makes a call that leaves the time unwritten show up in the comparison that
// follows.
uint32_t PlayTime(PlayHandle* handle) {
  uint32_t ms = 0xBAD;
  EXPECT_EQ(ZOVORURE_GetPlayTime(handle, &ms), 0);
  return ms;
}

class FilePlayer : public testing::Test {
 protected:
  // Every call writes the same path, so a second recording replaces the first. A host that still
  // reads the earlier one must be gone by then, as it is at the end of each loop pass below.
  std::string Record(const Stream& stream) {
    stream.WriteRecording(dir_ / "clip.rec");
    return dir_ / "clip.rec";
  }

  // Plays, paused on the first picture.
  static void StartPaused(Host& host) {
    ASSERT_EQ(ZOVORURE_Play(host), 0);
    // The step is what pauses play, and it may land on picture 1 or later. The loop below then
    // goes back an I-frame at a time until the call fails, which it does on the first picture.
    ASSERT_EQ(ZOVORURE_OneByOne(host), 0);
    while (ZOVORURE_PlayOneIFrame(host, 0) == 0) continue;  // in case play was quicker than the pause
    ASSERT_EQ(host.OnScreen(), 0);
  }

  // Belongs to the fixture, so it outlives the hosts that the test bodies create.
  const TempDir dir_;
};

// One recording format. `rate` must be the rate that the `audio` id implies, since it sets the
// tone, the sound rig and the expected pitch alike.
struct Codecs {
  const char* name;
  uint32_t video;
  uint32_t audio;
  uint32_t rate;
};

class FilePlayback : public FilePlayer, public testing::WithParamInterface<Codecs> {};

TEST_P(FilePlayback, ShowsEveryPictureOnceAndPlaysTheSound) {
  const auto [name, video, audio, rate] = GetParam();
  // The X server and the sound rig come before the host, so that they are destroyed after it.
  XServer x;
  SoundRig rig(rate);
  // The clip's codec follows from the order of the ids: those from the H265 kit id upwards get an
  // H.265 clip, the rest H.264. The attribute set below then carries the exact id.
  Stream stream(
      {.codec = video >= ZOVORURE_VIDEO_H265_KIT ? ClipCodec::kH265 : ClipCodec::kH264, .frames = 40, .gop = 10});
  stream.attr.video_codec = video;
  // 1.6 s of sound, as long as 40 pictures of 40 ms.
  stream.AddSound(audio, Tone(440, rate, rate * 16 / 10), rate);

  Host host(stream, Record(stream));
  const HWND window = x.CreateWindow(320, 240);
  ZOVORURE_SetPlayWnd(host, window);
  host.on_end = [&] { EXPECT_EQ(host.OnScreen(), 39) << "the end comes after the last picture"; };
  EXPECT_EQ(PlayTime(host), 0U);

  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(ZOVORURE_Play(host), 0);
  EXPECT_EQ(ZOVORURE_PlaySound(host), 0);
  EXPECT_EQ(ZOVORURE_PlaySound(host), 1);
  ASSERT_TRUE(host.AwaitEnd());
  // The last picture is due 39 gaps of 40 ms after the first, so an earlier end means that play
  // ran too fast. The play time stays at that picture's 1560 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1560ms);
  EXPECT_EQ(host.Shown(), Range(0, 39));
  EXPECT_EQ(host.ShownHashes(), HashesOf(ReferencePictures(stream.clip)));
  EXPECT_EQ(PlayTime(host), 1560U);

  // The window holds the picture that a snapshot gives.
  ASSERT_EQ(ZOVORURE_CaptureBMP(host, (dir_ / "last.bmp").c_str()), 0);
  const std::string rgb = OutputOf({"ffmpeg", "-i", dir_ / "last.bmp", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  const Screenshot saved{320, 240, {rgb.begin(), rgb.end()}};
  for (const int column : {20, 130, 300}) {
    EXPECT_TRUE(Eventually([&] { return x.Capture(window).At(column, 230).IsNear(saved.At(column, 230), 16); }));
  }

  // A wrong decoder or sample rate would shift the pitch away from 440 Hz even if enough samples
  // came.
  const Pcm heard = rig.HeardToTheEnd(0.6);
  EXPECT_GT(heard.size(), rate * 6 / 10);
  EXPECT_NEAR(Pitch(heard, rate), 440, 10);
}

INSTANTIATE_TEST_SUITE_P(Codecs, FilePlayback,
                         testing::Values(Codecs{"H264G726", ZOVORURE_VIDEO_H264, ZOVORURE_AUDIO_VOICE_G726_40, 8000},
                                         Codecs{"HisG711", ZOVORURE_VIDEO_H264_HISILICON, ZOVORURE_AUDIO_G711A, 8000},
                                         Codecs{"KitPcm", ZOVORURE_VIDEO_H265_KIT, ZOVORURE_AUDIO_PCM_8000, 8000},
                                         Codecs{"H265Aac", ZOVORURE_VIDEO_H265, ZOVORURE_AUDIO_AAC_16000, 16000}),
                         [](const auto& each) { return each.param.name; });

TEST_F(FilePlayer, ReportsAMissingFileOnlyWhenItIsNeeded) {
  const Stream stream({.frames = 1});
  Host host(stream, dir_ / "missing.rec");
  RecFileSummary summary;
  uint32_t ms = 0;
  EXPECT_EQ(ZOVORURE_Play(host), 1);
  EXPECT_EQ(ZOVORURE_GetFileInfo(host, &summary), 1);
  EXPECT_EQ(ZOVORURE_GetPlayTime(host, &ms), 1);
  EXPECT_EQ(ZOVORURE_SetPlayTime(host, 0), 1);
  EXPECT_EQ(ZOVORURE_OneByOne(host), 0);
  EXPECT_EQ(ZOVORURE_PlayOneIFrame(host, 1), -1);
  EXPECT_EQ(ZOVORURE_CaptureJPEG(host, (dir_ / "none.jpg").c_str()), -1);
  EXPECT_EQ(ZOVORURE_FlashWnd(host), -1);
  // This recording exists, so the refusal comes from the handle already having a source, not from
  // a missing file.
  EXPECT_EQ(ZOVORURE_OpenFile(host, Record(stream).c_str(), 0), -1);
  EXPECT_EQ(ZOVORURE_OpenStream(host, 0, 0, 1000, 0), -1);
  EXPECT_EQ(ZOVORURE_ResetStream(host), -1);
}

// The pass with B-frames matters because their decoding order differs from their display order,
// and a step must follow the display order.
TEST_F(FilePlayer, StepsAndSeeksReturnWithTheirOwnPicture) {
  for (const int b_frames : {0, 2}) {
    SCOPED_TRACE(b_frames);
    const Stream stream({.frames = 75, .gop = 25, .b_frames = b_frames});
    const std::vector<size_t> reference = HashesOf(ReferencePictures(stream.clip));
    Host host(stream, Record(stream));
    // Checks the result, the index, the content and the clock together: picture 27 must also
    // report 1080 ms. A refused call must leave the picture as it was.
    const auto expect = [&](int result, int wanted_result, int picture) {
      EXPECT_EQ(result, wanted_result) << "at picture " << picture;
      EXPECT_EQ(host.OnScreen(), picture);
      EXPECT_EQ(host.ShownHashes().back(), reference[picture]) << picture;
      EXPECT_EQ(PlayTime(host), picture * 40U);
    };

    StartPaused(host);
    expect(ZOVORURE_PlayOneIFrame(host, 0), -1, 0);
    for (int picture = 1; picture <= 27; ++picture) expect(ZOVORURE_OneByOne(host), 0, picture);
    expect(ZOVORURE_PlayOneIFrame(host, 0), 0, 25);
    expect(ZOVORURE_PlayOneIFrame(host, 0), 0, 0);
    // The recording is 75 pictures long, 3000 ms, so 60000 ms is refused and picture 0 stays. The
    // next seek, to 1000 ms, lands on picture 25.
    expect(ZOVORURE_SetPlayTime(host, 60000), 1, 0);
    expect(ZOVORURE_SetPlayTime(host, 1000), 0, 25);
    expect(ZOVORURE_PlayOneIFrame(host, 1), 0, 50);
    expect(ZOVORURE_OneByOne(host), 0, 51);
    // Picture 50 starts the last group, so no I-frame follows 51.
    expect(ZOVORURE_PlayOneIFrame(host, 1), -1, 51);
    for (int picture = 52; picture <= 74; ++picture) expect(ZOVORURE_OneByOne(host), 0, picture);
    // At the last picture a step still returns 0 but moves nothing, unlike an I-frame step, which
    // returns -1.
    expect(ZOVORURE_OneByOne(host), 0, 74);
    Linger();
    EXPECT_EQ(host.ends, 0) << "it is still paused";
  }
}

TEST_F(FilePlayer, StepsCountFromThePictureOnScreenNotFromWhatWasReadAhead) {
  const Stream stream({.frames = 200, .gop = 4});
  const std::vector<size_t> reference = HashesOf(ReferencePictures(stream.clip));
  Host host(stream, Record(stream));
  StartPaused(host);
  // Plays on by at least five pictures, so that the reader gets ahead of the screen, then pauses
  // and returns the picture shown.
  const auto play_a_little = [&](int rate) {
    const int from = host.OnScreen();
    ZOVORURE_SetPlayRate(host, rate);
    EXPECT_TRUE(Eventually([&] { return host.OnScreen() > from + 4; }));
    ZOVORURE_Pause(host, 1);
    return host.OnScreen();
  };

  const int played = play_a_little(0);
  ASSERT_EQ(ZOVORURE_PlayOneIFrame(host, 1), 0);
  // The first I-frame after the picture on screen: with a group of 4, picture 6 gives 8, and so
  // does picture 4.
  EXPECT_EQ(host.OnScreen(), played / 4 * 4 + 4);

  const int raced = play_a_little(5);
  ASSERT_EQ(ZOVORURE_OneByOne(host), 0);
  EXPECT_EQ(host.OnScreen(), raced + 1);
  EXPECT_EQ(host.ShownHashes().back(), reference[raced + 1]);
}

TEST_F(FilePlayer, FastPlayShowsEveryIFrameAtItsPace) {
  const Stream stream({.frames = 100, .gop = 10, .b_frames = 2});
  Host host(stream, Record(stream));
  StartPaused(host);
  const size_t before = host.Shown().size();
  const auto start = std::chrono::steady_clock::now();
  ZOVORURE_SetPlayRate(host, 8);
  ASSERT_TRUE(host.AwaitEnd());
  // From picture 0 to I-frame 90 is 3600 ms of recording, or 450 ms at eight times the pace; the
  // limit leaves 10 ms of slack.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 440ms);
  std::vector<int> shown = host.Shown();
  shown.erase(shown.begin(), shown.begin() + before);
  std::erase_if(shown, [](int picture) { return picture < 10; });  // they were on their way already
  EXPECT_EQ(shown, Range(10, 90, 10));
}

TEST_F(FilePlayer, LosesNoFrameThatIsTooLargeForItsQueue) {
  Stream stream({.frames = 12, .fps = 100});
  // Must come before `Record`, which writes these frames. The reference comes from the clip, which
  // the padding doesn't touch.
  for (Frame& frame : stream.frames) frame.data.resize(600000);  // zeros may trail a unit
  stream.frames[5].data.resize(3000000);
  Host host(stream, Record(stream));
  ZOVORURE_Play(host);
  ASSERT_TRUE(host.AwaitEnd());
  EXPECT_EQ(host.ShownHashes(), HashesOf(ReferencePictures(stream.clip)));
}

TEST_F(FilePlayer, KeepsTimeWhileDecodingIsOff) {
  const Stream stream({.frames = 50, .gop = 10});
  Host host(stream, Record(stream));
  ZOVORURE_SetDecodeVideo(host, 0);
  const auto start = std::chrono::steady_clock::now();
  ZOVORURE_Play(host);
  ASSERT_TRUE(Eventually([&] { return PlayTime(host) >= 200; }));
  ZOVORURE_Pause(host, 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_EQ(host.draws, 0);

  // Groups last 400 ms, and decoding can only resume at an I-frame: a pause at 240 ms gives
  // picture 10, one at 440 ms gives 20.
  const int next_i_frame = static_cast<int>(PlayTime(host)) / 400 * 10 + 10;
  ZOVORURE_SetDecodeVideo(host, 1);
  ZOVORURE_SetPlayRate(host, 4);
  ASSERT_TRUE(host.AwaitEnd());
  // At rate 4 every picture is still shown, where rate 8 above shows I-frames only.
  EXPECT_EQ(host.Shown(), Range(next_i_frame, 49));

  ZOVORURE_SetDecodeVideo(host, 0);
  // A seek after the end starts a new run, which ends at picture 49, 1960 ms, though nothing is
  // decoded.
  ZOVORURE_SetPlayTime(host, 1200);
  ASSERT_TRUE(host.AwaitEnd(2));
  EXPECT_EQ(PlayTime(host), 1960U);
}

TEST_F(FilePlayer, EndsOncePerRunAndCanBeControlledFromTheEndCallback) {
  const Stream stream({.frames = 5, .fps = 100});
  Host host(stream, Record(stream));
  // `ends` still holds the number of earlier ends while this runs. The first end seeks back, the
  // second stops and restarts, the third does nothing, and the fourth, after the later `Play`,
  // closes the file. Closing the handle itself is refused here.
  host.on_end = [&] {
    EXPECT_EQ(ZOVORURE_ClosePlayHandle(host), -1);
    int result = 0;
    if (host.ends == 0) result = ZOVORURE_SetPlayTime(host, 0);
    if (host.ends == 1) result = ZOVORURE_Stop(host) + ZOVORURE_Play(host);
    if (host.ends == 3) result = ZOVORURE_Stop(host) + ZOVORURE_CloseFile(host);
    EXPECT_EQ(result, 0);
  };
  ZOVORURE_Play(host);
  ASSERT_TRUE(host.AwaitEnd(3));
  ZOVORURE_Pause(host, 1);
  ZOVORURE_Pause(host, 0);
  Linger();
  EXPECT_EQ(host.ends, 3);
  // Three runs of five pictures; the pause and resume after the last end added neither a picture
  // nor an end.
  EXPECT_EQ(host.Shown().size(), 15U);

  ZOVORURE_Play(host);
  ASSERT_TRUE(host.AwaitEnd(4));
  // The fourth end closed the file, so there is nothing left to play.
  EXPECT_EQ(ZOVORURE_Play(host), 1);
}

TEST_F(FilePlayer, RedrawsAPausedPictureWhenAsked) {
  const Stream stream({.frames = 50});
  Host host(stream, Record(stream));
  StartPaused(host);
  const int draws = host.draws;
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // so that the redraw is due at once
  EXPECT_EQ(ZOVORURE_FlashWnd(host), 0);
  EXPECT_TRUE(Eventually([&] { return host.draws == draws + 1; }));
  EXPECT_EQ(host.OnScreen(), 0);
  // The player's own thread draws, so a host that holds a lock of its own around the call, which its drawing
  // callback takes, doesn't wait for itself.
  EXPECT_NE(host.drawn_on.load(), std::this_thread::get_id());
}

TEST_F(FilePlayer, TheAudioCallbackCanBeSetAndClearedDuringPlay) {
  const SoundRig rig;
  Stream stream({.frames = 250, .gop = 50});
  stream.AddSound(ZOVORURE_AUDIO_G711U, Tone(440, 8000, 80000));
  Host host(stream, Record(stream));
  ZOVORURE_Play(host);
  ASSERT_TRUE(host.AwaitPicture(10));
  ZOVORURE_Pause(host, 1);
  const uint64_t position = stream.StampOf(host.OnScreen());

  struct Heard {
    std::atomic<uint64_t> first_stamp = 0;
    std::atomic<int> count = 0;
  } heard;
  // Runs on a thread of the player, hence the atomics. The stamp is stored before the count rises,
  // so a test that sees the count also sees the stamp. 320 samples at 8000 Hz are 40 ms, one
  // picture's time.
  const auto note = [](int16_t*, uint32_t samples, uint16_t, uint16_t, uint32_t rate, uint64_t stamp, void* user) {
    Heard& so_far = *static_cast<Heard*>(user);
    EXPECT_THAT((std::array{samples, rate}), ElementsAre(320, 8000));
    if (so_far.count == 0) so_far.first_stamp = stamp;
    ++so_far.count;
  };
  ZOVORURE_SetAudioDecDataCallBack(host, note, &heard);
  ZOVORURE_PlaySound(host);
  ZOVORURE_Pause(host, 0);
  ASSERT_TRUE(Eventually([&] { return heard.count > 2; }));
  // The picture on screen when the loudspeaker takes its first frame, up to a buffer of 120 ms after the pause.
  EXPECT_NEAR(heard.first_stamp, position + 60000, 100000) << "sound starts at the picture on screen";

  // Once this returns, no further call may come. `heard` is also destroyed before `host`, so the
  // callback must not stay set.
  ZOVORURE_SetAudioDecDataCallBack(host, nullptr, nullptr);
  const int count = heard.count;
  Linger();
  EXPECT_EQ(heard.count, count);

  // Fast play gives the playback stream up, and normal pace opens one again.
  ZOVORURE_SetPlayRate(host, 2);
  EXPECT_TRUE(Eventually([&] { return rig.CountPlaybackStreams() == 0; }));
  ZOVORURE_SetPlayRate(host, 0);
  EXPECT_TRUE(Eventually([&] { return rig.CountPlaybackStreams() == 1; }));
}

TEST_F(FilePlayer, SavesALoneIFrameAlsoOfAStreamThatReorders) {
  const Stream stream({.frames = 6, .b_frames = 2});
  const std::string path = dir_ / "frame.bmp";
  // The second frame is no I-frame, so it can't be decoded alone, and the failure must leave no
  // file behind.
  EXPECT_EQ(ZOVORURE_IFrameToBMP(stream.frames[1].data.data(), stream.frames[1].data.size(), path.c_str()), -1);
  EXPECT_FALSE(std::filesystem::exists(path));
  // With reordering, a decoder may hold a picture back until later frames arrive; here none will,
  // and the picture must come out all the same.
  EXPECT_EQ(ZOVORURE_IFrameToBMP(stream.frames[0].data.data(), stream.frames[0].data.size(), path.c_str()), 0);
  EXPECT_EQ(ReferencePictures(path).at(0).width, 320);
}

}  // namespace
}  // namespace davoravevor::test
