/*
 * Drives the writer through its C interface with generated clips and checks both the results of
 * the calls and the .mp4 files they leave. A writer is opened, given its head, fed frames and
 * closed, in that order; SetHead and Write wrap the middle steps for the cases with video only.
 * The close is judged as closely as the writes, because some failures surface only there. Files
 * expected to be good are read back for their tracks or samples.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "davoravevor/davoravevor.h"
#include "support/files.h"
#include "support/mp4_probe.h"
#include "support/video_clip.h"

namespace davoravevor::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

// All fields but the magic and the video codec stay zero. The result goes back to the caller
// unchecked, since the case with the full device looks at later calls instead.
int SetHead(ZOVORURE_Writer* writer, ClipCodec codec) {
  StreamAttr attr = {};
  attr.magic = ZOVORURE_STREAM_ATTR_MAGIC;
  attr.video_codec = codec == ClipCodec::kH265 ? ZOVORURE_VIDEO_H265_KIT : ZOVORURE_VIDEO_H264;
  return ZOVORURE_SetFileHead(writer, &attr, sizeof attr);
}

int Write(ZOVORURE_Writer* writer, const ClipFrame& frame) {
  return ZOVORURE_WriteFrame(writer, frame.data.data(), frame.data.size(), frame.type(), frame.stamp, nullptr, nullptr);
}

TEST(Mp4Export, TakesAPathForAFileWhateverItLooksLike) {
  const TempDir dir;
  const VideoClip clip = MakeClip({.codec = ClipCodec::kH265, .frames = 1});
  for (const char* name : {"pipe:1.mp4", "file:a.mp4", "tcp:localhost:9.MP4", "%d 12:00.Mp4"}) {
    // The bare name is relative to the temporary directory only during the open. Moving to "/"
    // before the head and the frame shows that the file stays where it was opened.
    fs::current_path(dir.path());
    ZOVORURE_Writer* writer = nullptr;
    ASSERT_EQ(ZOVORURE_OpenWriter(&writer, name), 0);
    fs::current_path("/");
    EXPECT_EQ(SetHead(writer, ClipCodec::kH265), 0);
    EXPECT_EQ(Write(writer, clip.frames[0]), 0);
    EXPECT_EQ(ZOVORURE_CloseWriter(writer), 0);
    EXPECT_THAT(TracksOf(dir / name), ElementsAre("hvc1,320,240"));
  }
}

TEST(Mp4Export, ReportsAFileThatCannotBeMadeOrWritten) {
  const TempDir dir;
  ZOVORURE_Writer* writer = nullptr;
  EXPECT_EQ(ZOVORURE_OpenWriter(&writer, (dir / "missing/a.mp4").c_str()), -1);

  const std::string full = dir / "full.mp4";
  // On Linux /dev/full can be opened, but writes to it fail for lack of space. The link gives it a
  // name that ends in .mp4.
  fs::create_symlink("/dev/full", full);
  for (const ClipCodec codec : {ClipCodec::kH264, ClipCodec::kH265}) {
    const ClipFrame frame = MakeClip({.codec = codec, .frames = 1}).frames[0];
    for (const size_t frames : {1, 1000}) {  // the first fail only when they are flushed
      ASSERT_EQ(ZOVORURE_OpenWriter(&writer, full.c_str()), 0);
      SetHead(writer, codec);
      int result = 0;
      // Only the last result is kept: after 1000 frames the error must have reached the caller.
      for (size_t i = 0; i < frames; ++i) result = Write(writer, frame);
      if (frames > 1) {
        EXPECT_EQ(result, -1);
      }
      EXPECT_EQ(ZOVORURE_CloseWriter(writer), -1);
    }
  }
}

// A damaged packet whose stamp leaps ahead waits, and is written in its place when the next packet goes on on the old
// clock. It can't be decoded then: the call that brought it, and the next one's, took their frames, so the close tells.
TEST(Mp4Export, TellsAtTheCloseOfSoundThatWaitedAtALeapAndCannotBeWritten) {
  const TempDir dir;
  const VideoClip clip = MakeClip({.frames = 10});
  ZOVORURE_Writer* writer = nullptr;
  ASSERT_EQ(ZOVORURE_OpenWriter(&writer, (dir / "a.mp4").c_str()), 0);
  StreamAttr attr = {};
  attr.magic = ZOVORURE_STREAM_ATTR_MAGIC;
  attr.video_codec = ZOVORURE_VIDEO_H264;
  attr.audio_codec = ZOVORURE_AUDIO_G711A;
  ASSERT_EQ(ZOVORURE_SetFileHead(writer, &attr, sizeof attr), 0);
  const std::vector<uint8_t> sound(320, 0xD5), damaged(1, 0x21);
  std::vector<int> results;  // of the sound packets
  for (size_t i = 0; i < clip.frames.size(); ++i) {
    const ClipFrame& frame = clip.frames[i];
    ASSERT_EQ(Write(writer, frame), 0) << i;
    const bool leaps = i == 6;
    const std::vector<uint8_t>& packet = leaps ? damaged : sound;
    // Packet 6 gets a stamp 10,000,000 past its frame's; packets 7 to 9 are back on the stamps of
    // theirs.
    const uint64_t stamp = frame.stamp + (leaps ? 10'000'000 : 0);
    results.push_back(
        ZOVORURE_WriteFrame(writer, packet.data(), packet.size(), ZOVORURE_FRAME_AUDIO, stamp, nullptr, nullptr));
  }
  EXPECT_EQ(results, std::vector<int>(clip.frames.size(), 0));
  EXPECT_EQ(ZOVORURE_CloseWriter(writer), -1);
  // The lost sound must not cost any video: all 10 samples are there although the close failed.
  EXPECT_EQ(SamplesOf(dir / "a.mp4", 'v').size(), clip.frames.size());
}

}  // namespace
}  // namespace davoravevor::test
