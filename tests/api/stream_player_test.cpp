/*
 * Plays encoded streams through the player's C interface as a host program would, and checks which
 * pictures, sounds and recordings come out. A Stream holds the frames, and a Host feeds them to a
 * player and notes what is shown, which the tests compare by number and by hash with reference
 * pictures of the same clip. Showing lags behind feeding, so a test waits with AwaitPicture or
 * Eventually before it judges. Feed(a, b) takes the frames from a up to but not including b.
 * Recordings are checked by reading the file back or by playing it again.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "api/player_host.h"
#include "support/files.h"
#include "support/full_disk.h"
#include "support/mp4_probe.h"
#include "support/native_recording.h"
#include "support/sound_rig.h"
#include "support/wait.h"

namespace davoravevor::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

// The result of the call is dropped, so a refusal that leaves the count alone reads as 0, the same
// as an empty stream.
uint32_t Remaining(PlayHandle* handle) {
  uint32_t count = 0;
  ZOVORURE_GetVideoFrameNum(handle, &count);
  return count;
}

// The parameters are the stream mode and whether the input goes in as raw bytes; Send reads the
// second, so the test body is the same for both kinds of input.
class StreamModes : public testing::TestWithParam<std::tuple<uint32_t, bool>> {
 protected:
  // Whole, or as raw bytes in odd pieces behind some damage.
  static void Send(const Host& host, std::span<const Frame> frames) {
    if (!std::get<1>(GetParam())) {
      for (const Frame& frame : frames) EXPECT_EQ(host.Input(frame), 0);
      return;
    }
    // The 13 bytes of 0xDC belong to no frame and go in front anew at every call, so the player
    // has to find the start of a frame again each time. Pieces of 1001 bytes cut frames at
    // arbitrary places: 2500 bytes go in as 1001, 1001 and 498.
    std::vector<uint8_t> bytes = Framed(frames);
    bytes.insert(bytes.begin(), 13, 0xDC);
    for (size_t at = 0; at < bytes.size(); at += 1001) {
      EXPECT_EQ(ZOVORURE_InputStreamData(host, &bytes[at], std::min<size_t>(1001, bytes.size() - at)), 0);
    }
  }
};

// I-frames stand at 0, 10, 20 and so on. Input begins at frame 7, and 7 to 9 depend on pictures
// that were not sent, so the first picture that can be shown is 10.
TEST_P(StreamModes, PlayEveryPictureThroughADropoutAndABurst) {
  const uint32_t mode = std::get<0>(GetParam());
  Stream stream({.codec = mode == ZOVORURE_STREAM_LIVE ? ClipCodec::kH265 : ClipCodec::kH264,
                 .frames = 90,
                 .gop = 10,
                 .fps = 50});
  Host host(stream, mode);
  // The maximum of 5000 ms is far more than the whole clip lasts, 90 pictures at 50 a second or
  // 1.8 s, so the burst gives a live player no cause to skip.
  ZOVORURE_SetDelayTime(host, 100, 5000);
  const std::span<const Frame> frames = stream.frames;

  // It is joined in the middle of a group of pictures, and trickles in.
  for (size_t i = 7; i < 35; ++i) {
    Send(host, frames.subspan(i, 1));
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(host.AwaitPicture(25));
  // Frames 7 to 34 are in by now, and 400 ms is longer than what is left of them lasts, so the
  // player runs dry before the burst of 35 frames comes.
  std::this_thread::sleep_for(400ms);
  Send(host, frames.subspan(35, 35));
  ASSERT_TRUE(host.AwaitPicture(55));
  Send(host, frames.subspan(70));
  // A live player that gets behind on a busy machine fills its buffer again, and so may keep the last few.
  const int last = mode == ZOVORURE_STREAM_LIVE ? 80 : 89;
  ASSERT_TRUE(host.AwaitPicture(last));

  const std::vector<size_t> reference = HashesOf(ReferencePictures(stream.clip));
  std::vector<int> shown = host.Shown();
  std::vector<size_t> hashes = host.ShownHashes();
  // For a last picture of 89, 80 entries remain, the numbers 10 to 89. If fewer pictures were
  // shown, resize fills up with zeros, which match neither the numbers nor the hashes, so a gap
  // still fails the test.
  shown.resize(last - 9);
  hashes.resize(last - 9);
  EXPECT_EQ(shown, Range(10, last));
  EXPECT_EQ(hashes, std::vector(reference.begin() + 10, reference.begin() + last + 1));
}

// Three modes by two kinds of input make six tests, with names such as WholeInMode0 and
// RawInMode2.
INSTANTIATE_TEST_SUITE_P(Input, StreamModes, testing::Combine(testing::Values(0, 1, 2), testing::Bool()),
                         [](const auto& each) {
                           return (std::get<1>(each.param) ? "RawInMode" : "WholeInMode") +
                                  std::to_string(std::get<0>(each.param));
                         });

TEST(LiveStream, WaitsForItsMinimumDelayAtFirstAndAfterADropout) {
  Stream stream({.frames = 60, .gop = 30});
  Host host(stream, ZOVORURE_STREAM_LIVE);
  // Three pairs are refused: a minimum of 99 ms, a minimum equal to the maximum, and a maximum of
  // 60001 ms. The last call is the one that takes effect, with 400 ms to wait for.
  EXPECT_EQ(ZOVORURE_SetDelayTime(host, 99, 5000), 1);
  EXPECT_EQ(ZOVORURE_SetDelayTime(host, 3000, 3000), 1);
  EXPECT_EQ(ZOVORURE_SetDelayTime(host, 2000, 60001), 1);
  EXPECT_EQ(ZOVORURE_SetDelayTime(host, 400, 5000), 0);

  // One picture is shown at once and two wait decoded; the frames behind those have to span 400 ms.
  for (size_t i = 0; i < 3; ++i) {
    host.Feed(i, i + 1);
    Linger();
  }
  // Pictures are 40 ms apart. Frame 0 is shown and 1 and 2 are decoded, so the waiting frames are
  // 3 to 12, which span 9 * 40 = 360 ms, just short of the minimum.
  host.Feed(3, 13);
  // Sound with the stamp of picture 12 reaches no further than the pictures do, so it must not end
  // the wait either.
  EXPECT_EQ(host.Input({ZOVORURE_FRAME_AUDIO, stream.StampOf(12), std::vector<uint8_t>(320)}), 0);
  ASSERT_TRUE(host.AwaitPicture(0));
  Linger();
  EXPECT_THAT(host.Shown(), ElementsAre(0));
  // Frame 13 brings the span from frame 3 to 10 * 40 = 400 ms, and play goes on.
  host.Feed(13, 14);
  ASSERT_TRUE(host.AwaitPicture(1));

  // Pictures 1 to 13 last about half a second, so after one second the player has normally run
  // dry.
  std::this_thread::sleep_for(1s);
  const int played = host.OnScreen();
  host.Feed(14, 17);
  Linger();
  // Frames 14 to 16 span 80 ms, too little to start again, so the screen must not change. On a
  // busy machine the player may not have reached 13 yet; then it still has pictures to show, and
  // the check does not apply.
  EXPECT_TRUE(played < 13 || host.OnScreen() == played);
  host.Feed(17);
  EXPECT_TRUE(host.AwaitPicture(20));
}

TEST(LiveStream, SoundAloneIsPlayedInEveryMode) {
  SoundRig rig;
  Stream stream({.frames = 1});
  // Takes out the only picture, so that AddSound leaves a stream of nothing but sound, 4800
  // samples or 0.6 s of it.
  stream.frames.clear();
  stream.AddSound(ZOVORURE_AUDIO_VOICE_G711A, Tone(600, 8000, 4800));
  for (const uint32_t mode : {ZOVORURE_STREAM_LIVE, ZOVORURE_STREAM_TEMP_FILE, ZOVORURE_STREAM_DIRECT}) {
    rig.Forget();
    Host host(stream, mode);
    ZOVORURE_PlaySound(host);
    host.Feed();
    uint64_t stamp = 0;
    // Without pictures the play stamp has to follow the sound, up to the stamp of the last sound
    // frame. The comma fetches the stamp anew at each poll before comparing it.
    EXPECT_TRUE(Eventually([&] { return ZOVORURE_GetPlayStamp(host, &stamp), stamp == stream.frames.back().stamp; }));
    EXPECT_NEAR(Pitch(rig.HeardToTheEnd(0.4), 8000), 600, 10) << mode;
  }
}

// After a backlog, as when a link stalled and then sent all that it held at once, picture and sound are live again
// within the maximum delay. Each second of the sound has a pitch of its own, so that what is heard tells its time.
TEST(LiveStream, CatchesUpWithItsSoundAfterABacklog) {
  constexpr int kSeconds = 9, kBacklogSeconds = 5;
  constexpr uint32_t kMaxDelayMs = 1500;
  // Second 0 sounds at 400 Hz and second 8 at 1200 Hz, so a lag of one second lowers the pitch
  // heard by 100 Hz.
  const auto pitch_of = [](int second) { return 400.0 + 100 * second; };
  SoundRig rig;
  Stream stream({.frames = 25 * kSeconds, .gop = 25});
  Pcm pcm;
  for (int second = 0; second < kSeconds; ++second) {
    const Pcm tone = Tone(pitch_of(second), 8000, 8000);
    pcm.insert(pcm.end(), tone.begin(), tone.end());
  }
  stream.AddSound(ZOVORURE_AUDIO_G711A, pcm);
  Host host(stream, ZOVORURE_STREAM_LIVE);
  ASSERT_EQ(ZOVORURE_SetDelayTime(host, 500, kMaxDelayMs), 0);
  ZOVORURE_PlaySound(host);

  // The stamp of picture 125, five seconds in. What comes up to it is sent without a wait, and
  // later frames go in at the pace of their stamps, so feeding ends about four seconds after the
  // start.
  const uint64_t live_from = stream.StampOf(25 * kBacklogSeconds);
  const auto start = std::chrono::steady_clock::now();
  for (const Frame& frame : stream.frames) {
    // Stamps are unsigned, so without this test the difference for a frame of the backlog would
    // wrap to a huge wait.
    if (frame.stamp > live_from)
      std::this_thread::sleep_until(start + std::chrono::microseconds(frame.stamp - live_from));
    EXPECT_EQ(host.Input(frame), 0);
  }
  uint64_t on_screen = 0;
  ZOVORURE_GetPlayStamp(host, &on_screen);
  const Pcm heard = rig.Recording();
  EXPECT_LT((stream.frames.back().stamp - on_screen) / 1000, kMaxDelayMs);
  // The last 2000 samples, a quarter of a second, are measured below, so the recording has to be
  // at least that long.
  ASSERT_GE(heard.size(), 2000U);
  // What the loudspeaker played last, half a second behind it at most for the server's own buffers.
  const double pitch = Pitch(Pcm(heard.end() - 2000, heard.end()), 8000);
  // The sound may lag by 1500 ms and the server's 500 ms, which makes 200 Hz. With 10 Hz of
  // tolerance the lowest pitch allowed is 1200 - 200 - 10 = 990 Hz.
  EXPECT_GE(pitch, pitch_of(kSeconds - 1) - 100 * (kMaxDelayMs + 500) / 1000 - 10);
  EXPECT_LE(pitch, pitch_of(kSeconds - 1) + 10);
}

// I-frames stand at 0 and 60 alone, so there is just one place to which the player can skip.
TEST(DirectStream, DropsToAnIFrameWhenTooMuchBacksUp) {
  const Stream stream({.frames = 100, .gop = 60});
  Host host(stream, ZOVORURE_STREAM_DIRECT);
  host.Feed(0, 1);
  ASSERT_TRUE(host.AwaitPicture(0));
  ZOVORURE_Pause(host, 1);
  uint32_t empty = 0, free = 0;
  ZOVORURE_GetSourceBufferRemain(host, &empty);
  host.Feed(1, 60);
  // Waits until frames 1 to 59 have left the source queue. They now back up behind the pause, past
  // the point that the queue's free space shows.
  ASSERT_TRUE(Eventually([&] { return ZOVORURE_GetSourceBufferRemain(host, &free), free == empty; }));
  host.Feed(60);
  ZOVORURE_Pause(host, 0);
  ASSERT_TRUE(host.AwaitPicture(99));
  std::vector<int> wanted = Range(60, 99);
  // Pictures 1 and 2 were decoded before the backlog grew and are still shown. Frames 3 to 59 give
  // way to the I-frame at 60, from which everything is shown.
  wanted.insert(wanted.begin(), {0, 1, 2});
  EXPECT_EQ(host.Shown(), wanted);
}

TEST(DirectStream, AnswersEachKindOfInput) {
  const Stream stream({.frames = 3});
  Host host(stream, ZOVORURE_STREAM_DIRECT, 0);  // the queue has to grow from nothing
  // The callback is a plain function pointer, so its lambda can capture nothing and needs a static
  // vector to write to.
  static std::vector<Frame> user_data;
  ZOVORURE_SetUsrDataBack(host, nullptr,
                          [](const uint8_t* data, uint32_t length, uint32_t type, uint64_t stamp, void*) {
                            user_data.push_back({type, stamp, {data, data + length}});
                          });

  // The answers differ by cause: -4 for the reserved type, -1 for an unknown one and -3 for sound
  // of 480001 bytes. A stream attribute block of just four bytes is accepted.
  EXPECT_EQ(host.Input({ZOVORURE_FRAME_RESERVED, 0, {1}}), -4);
  EXPECT_EQ(host.Input({0x12345678, 0, {1}}), -1);
  EXPECT_EQ(host.Input({ZOVORURE_FRAME_STREAM_ATTR, 0, {1, 0, 0, 0x40}}), 0);
  EXPECT_EQ(host.Input({ZOVORURE_FRAME_AUDIO, 0, std::vector<uint8_t>(480001)}), -3);

  Frame with_length = stream.frames[0];  // in place of its start code
  std::ranges::copy(std::array{0, 0, 0x12, 0x34}, with_length.data.begin());
  Frame short_start_code = stream.frames[1];
  // Without its first byte the four-byte start code becomes the three-byte one, 00 00 01, which
  // must be taken as well.
  short_start_code.data.erase(short_start_code.data.begin());
  short_start_code.type += 5;  // a channel digit
  for (const Frame& frame : {with_length, short_start_code, Frame{ZOVORURE_FRAME_USER_DATA, 7, {'g', 'p', 's'}},
                             Frame{ZOVORURE_FRAME_P, stream.StampOf(1), {9}}, stream.frames[2]}) {
    EXPECT_EQ(host.Input(frame), 0);
  }
  ASSERT_TRUE(host.AwaitPicture(2));
  // The clip's three pictures and no more: the P-frame of a single byte is accepted as input but
  // shows nothing.
  EXPECT_EQ(host.ShownHashes(), HashesOf(ReferencePictures(stream.clip)));

  EXPECT_EQ(ZOVORURE_CloseStream(host), 0);
  ASSERT_EQ(user_data.size(), 1U);
  // The user data went in with stamp 7 but comes out with that of the picture frame before it.
  EXPECT_EQ(user_data[0].stamp, stream.StampOf(1));
  EXPECT_THAT(user_data[0].data, ElementsAre('g', 'p', 's'));
  // After the close, frames, sound, raw bytes and Play are refused alike with -1.
  EXPECT_EQ(host.Input(stream.frames[0]), -1);
  EXPECT_EQ(host.Input({ZOVORURE_FRAME_AUDIO, 0, {1}}), -1);
  EXPECT_EQ(ZOVORURE_InputStreamData(host, "x", 1), -1);
  EXPECT_EQ(ZOVORURE_Play(host), -1);
}

TEST(DirectStream, ItsQueueGrowsTo256MiBAndNoFurther) {
  const Stream stream({.frames = 1});
  // The queue begins with 33 MiB, so the 34 MiB frame below cannot fit unless it grows.
  Host host(stream, ZOVORURE_STREAM_LIVE, 33 << 20);
  Frame large = stream.frames[0];
  large.data.resize(34 << 20);
  large.type = ZOVORURE_FRAME_USER_DATA;
  host.Feed();
  EXPECT_EQ(host.Input(large), 0);
  uint32_t free = 0;
  // 256 << 20 is the whole queue, so this holds once the large frame has left it. The growth
  // already went to the limit, and one byte more than that has to be refused.
  EXPECT_TRUE(Eventually([&] { return ZOVORURE_GetSourceBufferRemain(host, &free), free == 256 << 20; }));
  // Plain new[] does not set the bytes, which spares filling 256 MiB for a call that is to refuse
  // them by their length.
  const std::unique_ptr<uint8_t[]> too_large(new uint8_t[free + 1]);
  EXPECT_EQ(ZOVORURE_InputFrameData(host, too_large.get(), free + 1, ZOVORURE_FRAME_I, 0), -3);
}

TEST(DirectStream, SoundThatNobodyPlaysDoesNotHoldUpRawInput) {
  Stream stream({.frames = 30});
  std::vector<Frame> frames;
  for (const Frame& frame : stream.frames) {
    frames.push_back(frame);
    // 30 pieces of 40000 bytes make 1.2 MB of sound that goes in with a single call below, while
    // nothing plays it. Were that sound kept waiting for a listener, the pictures behind it could
    // not get through.
    frames.push_back({ZOVORURE_FRAME_AUDIO, frame.stamp, std::vector<uint8_t>(40000)});
  }
  Host host(stream, ZOVORURE_STREAM_DIRECT);
  const std::vector<uint8_t> bytes = Framed(frames);
  EXPECT_EQ(ZOVORURE_InputStreamData(host, bytes.data(), bytes.size()), 0);
  ASSERT_TRUE(host.AwaitPicture(29));
  EXPECT_EQ(host.Input(frames.back()), 0) << "sound behind the picture has made room";
}

TEST(DirectStream, FollowsAChangeOfCodecAndSize) {
  const Stream first({.frames = 5});
  // The second stream starts at the stamp that would follow the first, so its pictures count as 5
  // to 9 for the host.
  Stream second({.codec = ClipCodec::kH265, .width = 176, .height = 144, .frames = 5, .first_stamp = first.StampOf(5)});
  second.attr.resolution = ZOVORURE_RESOLUTION_720P;
  Host host(first, ZOVORURE_STREAM_DIRECT);
  std::vector<uint32_t> sizes;
  const auto note = [](uint32_t width, uint32_t height, void* user) {
    // Width and height go into one number: 320 by 240 becomes 320240, and 176 by 144 becomes
    // 176144.
    static_cast<std::vector<uint32_t>*>(user)->push_back(width * 1000 + height);
  };
  ZOVORURE_SetSizeCallBack(host, note, &sizes);

  host.Feed(0, 3);
  ZOVORURE_SetStreamAttr(host, &first.attr, sizeof first.attr);  // a repeat disturbs nothing
  host.Feed(3);
  ASSERT_TRUE(host.AwaitPicture(4));
  EXPECT_EQ(ZOVORURE_InputFrameData(host, &second.attr, sizeof second.attr, ZOVORURE_FRAME_STREAM_ATTR, 0), 0);
  uint32_t free = 0;
  ZOVORURE_GetSourceBufferRemain(host, &free);
  // 12 * 1024 * 1024, the queue size that goes with the new attributes. It is free as a whole
  // because picture 4 has been shown and nothing of the second stream has been sent.
  EXPECT_EQ(free, 12582912U);
  for (const Frame& frame : second.frames) host.Input(frame);
  ASSERT_TRUE(host.AwaitPicture(9));
  ZOVORURE_CloseStream(host);
  EXPECT_EQ(host.Shown(), Range(0, 9));
  EXPECT_THAT(sizes, ElementsAre(320240, 176144));
}

TEST(TempFileStream, StepsAndSeeksReturnWithTheirOwnPicture) {
  Stream stream({.frames = 100, .gop = 25, .first_stamp = 10'000'000});
  stream.AddSound(ZOVORURE_AUDIO_G711A, Tone(440, 8000, 32000));
  const std::vector<size_t> reference = HashesOf(ReferencePictures(stream.clip));
  Host host(stream, ZOVORURE_STREAM_TEMP_FILE);
  // Judges a step or seek right after it returned, without waiting: its result, the play stamp and
  // the picture shown last. A refused call has to leave both stamp and picture as they were.
  const auto expect = [&](int result, int wanted_result, int picture) {
    uint64_t stamp = 0;
    ZOVORURE_GetPlayStamp(host, &stamp);
    EXPECT_EQ(result, wanted_result) << "at picture " << picture;
    EXPECT_EQ(stamp, stream.StampOf(picture));
    EXPECT_EQ(host.ShownHashes().back(), reference[picture]) << picture;
  };
  uint32_t value = 7;
  EXPECT_EQ(ZOVORURE_GetVideoFrameNum(host, &value), -1);
  // The count is set to 0 even though the call fails.
  EXPECT_EQ(value, 0U);

  // Paused before the first frame goes in, so that from here on only steps and seeks move the
  // picture.
  ZOVORURE_Pause(host, 1);
  host.Feed();
  ASSERT_TRUE(host.AwaitPicture(0)) << "the first picture is shown even during a pause";
  expect(ZOVORURE_PlayOneFrameData(host, 1, 0), -1, 0);
  for (int picture = 1; picture <= 27; ++picture) expect(ZOVORURE_PlayOneFrameData(host, 0, 0), 0, picture);
  // A step back does not go to picture 26 but to the I-frame at 25. With a last argument of 1, the
  // step forward goes to the next I-frame, 50.
  expect(ZOVORURE_PlayOneFrameData(host, 1, 0), 0, 25);
  expect(ZOVORURE_PlayOneFrameData(host, 0, 1), 0, 50);
  EXPECT_EQ(ZOVORURE_GetPlayTime(host, &value), 0);
  // Picture 50 lies 50 * 40 ms = 2 s after the first, whatever the stream's first stamp is.
  EXPECT_EQ(value, 2U);
  expect(ZOVORURE_SetPlayTime(host, 1), 0, 25);
  expect(ZOVORURE_SetPlayTime(host, 3001), -1, 25);
  // The stream begins at 10,000,000. A stamp 3.1 s before that is refused, while one 2.9 s before
  // it leads to the first picture.
  expect(ZOVORURE_SeekIFramStamp(host, 6'900'000), -1, 25);
  expect(ZOVORURE_SeekIFramStamp(host, 7'100'000), 0, 0);
  // Picture 51 is no I-frame, and the seek goes on to the next one, 75, not back to 50.
  expect(ZOVORURE_SeekIFramStamp(host, stream.StampOf(51)), 0, 75);
  expect(ZOVORURE_PlayOneFrameData(host, 0, 1), -1, 75);
  for (int picture = 76; picture <= 99; ++picture) expect(ZOVORURE_PlayOneFrameData(host, 0, 0), 0, picture);
  expect(ZOVORURE_PlayOneFrameData(host, 0, 0), -1, 99);
  EXPECT_EQ(ZOVORURE_GetPlayTime(host, &value), -1);
  EXPECT_EQ(value, 4U);
}

TEST(TempFileStream, PlaysItsIFramesBackwardAndFastForward) {
  const Stream stream({.frames = 50, .gop = 5, .fps = 50});
  Host host(stream, ZOVORURE_STREAM_TEMP_FILE);
  ZOVORURE_Pause(host, 1);
  host.Feed();
  ASSERT_TRUE(host.AwaitPicture(0));
  ZOVORURE_SeekIFramStamp(host, stream.StampOf(20));
  // Steps from picture 20 to 21, so that the backward play starts between two I-frames and has to
  // show 20 first.
  ZOVORURE_PlayOneFrameData(host, 0, 0);

  ZOVORURE_SetPlayBackIFrame(host, 1);
  ZOVORURE_Pause(host, 0);
  // Picture 0 was shown once already, so the test polls what is on the screen now.
  ASSERT_TRUE(Eventually([&] { return host.OnScreen() == 0; }));
  // The rate is raised before the direction changes. The pictures shown after 0 are then 5, 10 and
  // so on, with none of 1 to 4 between.
  ZOVORURE_SetPlayRate(host, 5);
  ZOVORURE_SetPlayBackIFrame(host, 0);
  ASSERT_TRUE(host.AwaitPicture(45));
  EXPECT_THAT(host.Shown(), ElementsAre(0, 20, 21, 20, 15, 10, 5, 0, 5, 10, 15, 20, 25, 30, 35, 40, 45));
}

TEST(TempFileStream, ItsFileHasNoNameAndAFailedWriteLeavesNoEntry) {
  const Stream stream({.frames = 10});
  const TempDir temp;
  // Has to come before the host is made, since the player creates its file in this folder when it
  // opens the stream.
  setenv("TMPDIR", temp.path().c_str(), 1);
  Host host(stream, ZOVORURE_STREAM_TEMP_FILE);
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
  std::filesystem::path file;
  for (const auto& link : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code closed;  // by another thread, after the folder listed it
    // The file has no entry in the folder, but its descriptor still links to its old path. The
    // descriptor's own path is kept, through which size and permissions of the open file can be
    // read.
    if (read_symlink(link, closed).string().starts_with(temp.path())) file = link;
  }
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(status(file).permissions(), std::filesystem::perms(0600));

  ZOVORURE_Pause(host, 1);
  host.Feed(0, 3);
  ASSERT_TRUE(host.AwaitPicture(0));
  EXPECT_EQ(Remaining(host), 2U);
  {
    // Leaves room for ten more bytes, so the write of frame 3 breaks off partway. The limit goes
    // with the end of the block.
    const FullDisk disk(file_size(file) + 10);
    EXPECT_EQ(host.Input(stream.frames[3]), -3);
  }
  EXPECT_EQ(Remaining(host), 2U);
  // Sends frame 3 again. That all ten pictures then match shows that the broken write left nothing
  // between the frames.
  host.Feed(3);
  ZOVORURE_Pause(host, 0);
  ASSERT_TRUE(host.AwaitPicture(9));
  EXPECT_EQ(host.ShownHashes(), HashesOf(ReferencePictures(stream.clip)));

  ZOVORURE_ResetStream(host);
  EXPECT_EQ(file_size(file), 0U);
  host.Feed();
  ZOVORURE_SetStreamMode(host, ZOVORURE_STREAM_TEMP_FILE);
  EXPECT_EQ(ZOVORURE_SetPlayTime(host, 0), -1) << "a new file has an empty index";
}

TEST(StreamRecording, KeepsWhatArrivesFromTheNextIFrameOn) {
  const TempDir dir;
  Stream stream({.codec = ClipCodec::kH265, .frames = 20, .fps = 100});
  // The length of the frame without its first four bytes, written over the start code in the
  // machine's own byte order.
  const uint32_t length = stream.frames[7].data.size() - 4;
  std::memcpy(stream.frames[7].data.data(), &length, 4);  // in place of its start code
  stream.frames.insert(stream.frames.begin() + 9, {ZOVORURE_FRAME_AUDIO, stream.StampOf(8), {1}});  // damaged sound
  std::vector<size_t> wanted = HashesOf(ReferencePictures(stream.clip));
  // Feeding starts at frame 2, behind the first I-frame, so both recordings begin with the next
  // one, picture 5, and hold 15 pictures.
  wanted.erase(wanted.begin(), wanted.begin() + 5);
  Host native(stream, ZOVORURE_STREAM_DIRECT), mp4(stream, ZOVORURE_STREAM_TEMP_FILE);
  EXPECT_EQ(ZOVORURE_StopPlayRecord(native), 1);
  EXPECT_EQ(ZOVORURE_StartPlayRecord(native, (dir / "no/folder.rec").c_str(), ZOVORURE_PATH_NARROW), 1);

  const std::wstring wide_path = std::filesystem::path(dir / "b.mp4").wstring();
  EXPECT_EQ(ZOVORURE_StartPlayRecord(native, (dir / "a.rec").c_str(), ZOVORURE_PATH_NARROW), 0);
  EXPECT_EQ(ZOVORURE_StartPlayRecord(mp4, wide_path.c_str(), ZOVORURE_PATH_WIDE), 0);
  native.Feed(2);
  mp4.Feed(2);
  ASSERT_TRUE(mp4.AwaitPicture(19));
  EXPECT_EQ(ZOVORURE_StopPlayRecord(mp4), ZOVORURE_FRAMES_LOST) << "the damaged sound is left out, and the end tells";
  EXPECT_EQ(HashesOf(ReferencePictures(dir / "b.mp4")), wanted);

  EXPECT_EQ(ZOVORURE_GetPlayRecordStatus(native), 0);
  StreamAttr other_sound = stream.attr;
  // Sound of another codec cannot go on in the same file, so this block ends the recording without
  // a call to stop it.
  other_sound.audio_codec = ZOVORURE_AUDIO_G711U;
  ZOVORURE_SetStreamAttr(native, &other_sound, sizeof other_sound);
  EXPECT_EQ(ZOVORURE_GetPlayRecordStatus(native), 1) << "attributes of other sound finish the file";
  Host playback(stream, dir / "a.rec");
  ZOVORURE_Play(playback);
  ASSERT_TRUE(playback.AwaitEnd());
  EXPECT_EQ(playback.ShownHashes(), wanted);
}

// A damaged stream may carry a block without its magic. The recording goes on, and the block kept is the valid one.
TEST(StreamRecording, AnAttributeBlockWithoutItsMagicChangesNothing) {
  for (const ClipCodec codec : {ClipCodec::kH264, ClipCodec::kH265}) {
    const char* name = codec == ClipCodec::kH265 ? "H.265" : "H.264";
    const TempDir dir;
    const Stream stream({.codec = codec, .frames = 50, .gop = 10, .fps = 100});
    StreamAttr damaged{};
    damaged.magic = 0x40000000;
    // The block names the other video codec, so that taking it over would spoil the pictures of
    // the recordings.
    damaged.video_codec = codec == ClipCodec::kH265 ? ZOVORURE_VIDEO_H264 : ZOVORURE_VIDEO_H265;
    const std::vector<size_t> reference = HashesOf(ReferencePictures(stream.clip));
    Host host(stream, ZOVORURE_STREAM_DIRECT);

    ASSERT_EQ(ZOVORURE_StartPlayRecord(host, (dir / "a.rec").c_str(), ZOVORURE_PATH_NARROW), 0);
    host.Feed(0, 20);
    EXPECT_EQ(ZOVORURE_SetStreamAttr(host, &damaged, sizeof damaged), 0) << name;
    EXPECT_EQ(ZOVORURE_GetPlayRecordStatus(host), 0) << name;
    host.Feed(20, 30);
    EXPECT_EQ(ZOVORURE_StopPlayRecord(host), 0) << name;

    EXPECT_EQ(ZOVORURE_InputFrameData(host, &damaged, sizeof damaged, ZOVORURE_FRAME_STREAM_ATTR, 0), 0) << name;
    ASSERT_EQ(ZOVORURE_StartPlayRecord(host, (dir / "b.rec").c_str(), ZOVORURE_PATH_NARROW), 0);
    // Frame 30 is an I-frame, so the second file starts with it and loses nothing at its front.
    host.Feed(30);
    ASSERT_TRUE(host.AwaitPicture(49)) << name;
    EXPECT_EQ(ZOVORURE_StopPlayRecord(host), 0) << name;
    // A third recording is the counterpart: a block with its magic intact and other sound does end
    // it.
    ASSERT_EQ(ZOVORURE_StartPlayRecord(host, (dir / "c.rec").c_str(), ZOVORURE_PATH_NARROW), 0);
    StreamAttr other_sound = stream.attr;
    other_sound.audio_codec = ZOVORURE_AUDIO_G711U;
    ZOVORURE_SetStreamAttr(host, &other_sound, sizeof other_sound);
    EXPECT_EQ(ZOVORURE_GetPlayRecordStatus(host), 1) << name << ": a valid block of other sound ends the file";

    const std::pair<const char*, std::vector<size_t>> files[] = {
        {"a.rec", {reference.begin(), reference.begin() + 30}},
        {"b.rec", {reference.begin() + 30, reference.end()}},
    };
    for (const auto& [file, wanted] : files) {
      Host playback(stream, dir / file);
      ZOVORURE_Play(playback);
      EXPECT_TRUE(playback.AwaitEnd()) << name << " " << file;
      EXPECT_EQ(playback.ShownHashes(), wanted) << name << " " << file;
    }
  }
}

// A camera sends its attributes again at each reconnection, in either way.
TEST(StreamRecording, GoesOnThroughTheSameAttributesAgain) {
  for (const ClipCodec codec : {ClipCodec::kH264, ClipCodec::kH265}) {
    const Stream stream({.codec = codec, .frames = 50, .gop = 10, .fps = 100});
    for (const uint32_t mode : {ZOVORURE_STREAM_LIVE, ZOVORURE_STREAM_TEMP_FILE, ZOVORURE_STREAM_DIRECT}) {
      for (const std::string name : {"a.rec", "a.mp4"}) {
        for (const bool as_frame : {false, true}) {
          const std::string what = std::string(codec == ClipCodec::kH265 ? "H.265" : "H.264") + ", mode " +
                                   std::to_string(mode) + ", " + name + (as_frame ? ", as a frame" : "");
          const TempDir dir;
          const Host host(stream, mode);
          ASSERT_EQ(ZOVORURE_StartPlayRecord(host, (dir / name).c_str(), ZOVORURE_PATH_NARROW), 0) << what;
          // Five parts of ten frames, as long as a group of pictures, so the attributes come again
          // right before each I-frame.
          for (int part = 0; part < 5; ++part) {
            const StreamAttr& same = stream.attr;
            EXPECT_EQ(as_frame ? ZOVORURE_InputFrameData(host, &same, sizeof same, ZOVORURE_FRAME_STREAM_ATTR, 0)
                               : ZOVORURE_SetStreamAttr(host, &same, sizeof same),
                      0)
                << what;
            host.Feed(part * 10, part * 10 + 10);
          }
          EXPECT_EQ(ZOVORURE_GetPlayRecordStatus(host), 0) << what;
          EXPECT_EQ(ZOVORURE_StopPlayRecord(host), 0) << what;
          // The stream has no sound, so the number of records in a native file is the number of
          // pictures.
          const size_t pictures =
              name == "a.mp4" ? SamplesOf(dir / name, 'v').size() : ReadNativeRecording(dir / name).records.size();
          EXPECT_EQ(pictures, 50U) << what;
        }
      }
    }
  }
}

// Nothing of a frame of a type that no recording holds reaches the file, in any mode.
TEST(StreamRecording, LeavesOutFramesOfUnknownTypes) {
  const Stream stream({.frames = 20, .gop = 10, .fps = 100});
  const uint8_t odd[40] = {0x5A};
  for (const uint32_t mode : {ZOVORURE_STREAM_LIVE, ZOVORURE_STREAM_TEMP_FILE, ZOVORURE_STREAM_DIRECT}) {
    const TempDir dir;
    const Host host(stream, mode);
    ASSERT_EQ(ZOVORURE_StartPlayRecord(host, (dir / "a.rec").c_str(), ZOVORURE_PATH_NARROW), 0);
    for (size_t i = 0; i < stream.frames.size(); ++i) {
      host.Feed(i, i + 1);
      for (const uint32_t type : {3U, 0x12345678U, 0x63643330U, 0x63643831U}) {
        // The answer depends on the mode, 0 with a temporary file and -1 otherwise, but the
        // recording must come out the same.
        const int wanted = mode == ZOVORURE_STREAM_TEMP_FILE ? 0 : -1;
        EXPECT_EQ(ZOVORURE_InputFrameData(host, odd, sizeof odd, type, stream.frames[i].stamp), wanted) << mode;
      }
    }
    EXPECT_EQ(ZOVORURE_StopPlayRecord(host), 0);
    const NativeRecording recording = ReadNativeRecording(dir / "a.rec");
    std::vector<std::vector<uint8_t>> records, sent;
    for (const NativeRecord& record : recording.records) records.push_back(record.payload);
    for (const Frame& frame : stream.frames) sent.push_back(frame.data);
    EXPECT_EQ(records.size(), sent.size()) << "mode " << mode;
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print the payloads when they differ.
    EXPECT_TRUE(records == sent) << "mode " << mode;
    EXPECT_EQ(recording.index.size(), 2U) << "mode " << mode << ": the I-frames alone";
  }
}

// Nothing reaches a recording of a closed stream, so none starts, and none is said to run.
TEST(StreamRecording, StartsNoneOnAClosedStream) {
  const TempDir dir;
  const Stream stream({.frames = 10});
  Host host(stream, ZOVORURE_STREAM_DIRECT);
  ASSERT_EQ(ZOVORURE_StartPlayRecord(host, (dir / "a.rec").c_str(), ZOVORURE_PATH_NARROW), 0);
  host.Feed(0, 5);
  ASSERT_EQ(ZOVORURE_CloseStream(host), 0);
  EXPECT_EQ(ZOVORURE_GetPlayRecordStatus(host), 1) << "the close ends the recording";
  // Read without a stop beforehand: the close alone has to finish the file with its five frames.
  EXPECT_EQ(ReadNativeRecording(dir / "a.rec").records.size(), 5U);

  EXPECT_EQ(ZOVORURE_StartPlayRecord(host, (dir / "b.rec").c_str(), ZOVORURE_PATH_NARROW), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "b.rec"));
  EXPECT_EQ(ZOVORURE_GetPlayRecordStatus(host), 1);
  EXPECT_EQ(ZOVORURE_StopPlayRecord(host), 1);
}

TEST(StreamRecording, EndsWhenItsFileCannotBeWritten) {
  const TempDir dir;
  const Stream stream({.frames = 20});
  Host host(stream, ZOVORURE_STREAM_DIRECT);
  // Half of the clip fits, so the recording starts well and fails while frames arrive.
  const FullDisk disk(stream.clip.Stream().size() / 2);
  ASSERT_EQ(ZOVORURE_StartPlayRecord(host, (dir / "a.rec").c_str(), ZOVORURE_PATH_NARROW), 0);
  host.Feed();
  EXPECT_TRUE(Eventually([&] { return ZOVORURE_GetPlayRecordStatus(host) == 1; }));
  // The failed recording must not disturb play, which goes on to the last picture.
  EXPECT_TRUE(host.AwaitPicture(19));
  EXPECT_EQ(ZOVORURE_StopPlayRecord(host), ZOVORURE_FRAMES_LOST) << "what came before the failure is kept";
}

}  // namespace
}  // namespace davoravevor::test
