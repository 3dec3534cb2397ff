/*
 * Writes MP4 files and checks them from outside: ffprobe gives the times, and the tests' own
 * helpers read the index. Picture supplies one encoded picture that is written over and over, and
 * Begun opens a container with a video and an AAC track, ready for Write. Finish has to come
 * before a file is probed. The last test goes straight to Mp4TrackIndex, as its offsets are too
 * large for a file that a test would write.
 */
#include "platform/mp4_container.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <sstream>

#include "platform/mp4_boxes.h"
#include "platform/mp4_index.h"
#include "platform/mp4_video.h"
#include "support/files.h"
#include "support/full_disk.h"
#include "support/heap.h"
#include "support/mp4_probe.h"
#include "support/process.h"
#include "support/video_clip.h"

namespace davoravevor {
namespace {

using Track = Mp4Container::Track;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr AacConfig kSound = AacConfig::LowComplexity(8000, 1);

struct Sample {
  Track track;
  int64_t time;
  // How long before it is shown the sample is decoded, so the decoding time is time - delay.
  int64_t delay = 0;
  bool key = true;
};

// An H.264 picture that ffprobe takes, and the track's format from it.
struct Picture {
  Picture() {
    const test::VideoClip clip = test::MakeClip({.width = 64, .height = 64, .frames = 1, .gop = 1});
    Mp4Video video(Mp4Codec::kH264);
    format = *video.ReadFormat(clip.frames[0].data);
    // The clip, the Mp4Video and the buffer end with this constructor. The configuration and the
    // sample are therefore copied into members, and the format is pointed at the copy.
    configuration.assign(format.configuration.begin(), format.configuration.end());
    format.configuration = configuration;
    std::vector<uint8_t> buffer;
    const Mp4Picture picture = video.MakeSample(clip.frames[0].data, buffer);
    sample.assign(picture.sample.begin(), picture.sample.end());
  }

  // The format in a copy would go on referring to the configuration of the object it was copied
  // from.
  Picture(const Picture&) = delete;

  Mp4VideoFormat format;  // which refers to the configuration
  std::vector<uint8_t> configuration;
  std::vector<uint8_t> sample;
};

// A file with a video track and an AAC track. Null when that fails.
std::unique_ptr<Mp4Container> Begun(const std::string& path, const Picture& picture) {
  auto container = Mp4Container::Create(path);
  // Begin comes first, then the sound format. On a failure the unfinished container is destroyed
  // here.
  if (!container || !container->Begin(picture.format) || !container->SetAudioFormat(kSound)) return nullptr;
  return container;
}

// A movie with a video track and an AAC track.
class Mp4Movie : public testing::Test {
 protected:
  // The order matters: container_ is built from path_ and picture_, and it is destroyed before the
  // directory that holds its file.
  const Picture picture_;
  const test::TempDir dir_;
  const std::string path_ = dir_ / "movie.mp4";
  const std::unique_ptr<Mp4Container> container_ = Begun(path_, picture_);
};

// Each sample as ffprobe reads it: "track,shown,decoded", in the ticks of its track.
std::vector<std::string> ProbedSamples(const std::string& path) {
  // The "file:" prefix keeps ffprobe from taking a part of the path for a protocol.
  std::istringstream lines(test::OutputOf(
      {"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts,dts", "-of", "csv=p=0", "file:" + path}));
  std::vector<std::string> samples;
  for (std::string line; std::getline(lines, line);) {
    // A sample that is only decoded has side data, on a line of its own.
    int track = 0;
    long long shown = 0;
    long long decoded = 0;
    // A line without all three numbers is not a sample and is skipped.
    if (std::sscanf(line.c_str(), "%d,%lld,%lld", &track, &shown, &decoded) == 3) {
      samples.push_back(std::to_string(track) + ',' + std::to_string(shown) + ',' + std::to_string(decoded));
    }
  }
  // ffprobe gives the tracks interleaved. A stable sort by the track's digit groups them and keeps
  // the order within each track.
  std::ranges::stable_sort(samples, {}, [](const std::string& line) { return line.front(); });
  return samples;
}

// Holds up to eight bytes; 00 00 01 10 gives 272.
uint64_t BigEndian(Bytes bytes) {
  uint64_t value = 0;
  for (const uint8_t byte : bytes) value = value << 8 | byte;
  return value;
}

TEST_F(Mp4Movie, GivesEverySampleTheTimesThatItWasWrittenWith) {
  // Video runs at 90,000 ticks a second, so a picture lasts 3,600. Sound counts its 8,000 samples
  // a second, and text counts milliseconds.
  constexpr int64_t kPicture = Mp4Container::kVideoScale / 25;
  constexpr int64_t kFar = Mp4Container::kMaxStep;
  const struct {
    const char* name;
    std::vector<Sample> samples;
  } cases[] = {
      {"pictures shown after they are decoded, from before 0",
       {{Track::kVideo, 0, 2 * kPicture},
        {Track::kVideo, 3 * kPicture, 4 * kPicture, false},
        {Track::kVideo, kPicture, kPicture, false},
        {Track::kVideo, 2 * kPicture, kPicture, false},
        {Track::kVideo, 6 * kPicture, 4 * kPicture, false}}},
      {"sound that begins before the pictures and text that begins with them",
       {{Track::kVideo, 0},
        {Track::kAudio, -1024},
        {Track::kText, 0},
        {Track::kAudio, 0},
        {Track::kVideo, kPicture},
        {Track::kAudio, 1024}}},
      {"tracks that begin late",
       {{Track::kVideo, 5 * kPicture},
        {Track::kAudio, 16000},
        {Track::kText, 2500},
        {Track::kVideo, 6 * kPicture},
        {Track::kAudio, 17024}}},
      {"a movie longer than 32 bits of ticks",
       {{Track::kVideo, 0},
        {Track::kText, 0},
        {Track::kVideo, kFar},
        {Track::kVideo, 2 * kFar},
        {Track::kAudio, 8000},
        {Track::kVideo, 3 * kFar},
        {Track::kText, kFar / 90 * 3}}},
  };
  const std::vector<uint8_t> sound(200, 0x21);
  for (const auto& [name, samples] : cases) {
    SCOPED_TRACE(name);
    const std::string path = dir_ / "case.mp4";
    const auto container = Begun(path, picture_);
    ASSERT_TRUE(container);
    std::vector<std::string> written;
    // In the first case the pictures are shown at 0, 3, 1, 2 and 6 but decoded at -2, -1, 0, 1 and
    // 2, counted in pictures: decoding goes on evenly in the order of writing.
    for (const auto& [track, time, delay, key] : samples) {
      const bool video = track == Track::kVideo;
      ASSERT_TRUE(container->Write(track, video ? Bytes(picture_.sample) : Bytes(sound), time, video ? kPicture : 1024,
                                   key, delay));
      // The value of the Track doubles as the stream number that ffprobe reports.
      written.push_back(std::to_string(static_cast<int>(track)) + ',' + std::to_string(time) + ',' +
                        std::to_string(time - delay));
    }
    ASSERT_TRUE(container->Finish());
    // The same sort as in ProbedSamples, so that the two lists can be compared line by line.
    std::ranges::stable_sort(written, {}, [](const std::string& line) { return line.front(); });
    EXPECT_THAT(ProbedSamples(path), ElementsAreArray(written));
  }
}

// What starts before 0 is cut; what starts later waits.
TEST_F(Mp4Movie, ShowsEachTrackFromItsFirstTime) {
  ASSERT_TRUE(container_);
  const std::vector<uint8_t> sound(200, 0x21);
  // Shown at 9,000 ticks, which is 0.1 s, and decoded at 5,400. The start that ffprobe reports
  // must follow the time of showing.
  ASSERT_TRUE(container_->Write(Track::kVideo, picture_.sample, 9000, 3600, true, 3600));
  // This sample lies wholly before 0, so it adds nothing to the duration: what remains is one
  // frame of 1,024 / 8,000 = 0.128 s.
  ASSERT_TRUE(container_->Write(Track::kAudio, sound, -1024, 1024));
  ASSERT_TRUE(container_->Write(Track::kAudio, sound, 0, 1024));
  ASSERT_TRUE(container_->Write(Track::kText, sound, 1500, 500));
  ASSERT_TRUE(container_->Finish());
  EXPECT_EQ(test::OutputOf({"ffprobe", "-v", "error", "-show_entries", "stream=start_time,duration", "-of", "csv=p=0",
                            "file:" + path_}),
            "0.100000,0.040000\n0.000000,0.128000\n1.500000,0.500000\n");
}

// A sample that the disk can't take fails at its call, and the next takes its place.
TEST_F(Mp4Movie, LosesOnlyTheSampleThatCannotBeWritten) {
  ASSERT_TRUE(container_);
  const std::vector<uint8_t> lost(300, 0x66), kept(200, 0x21);
  ASSERT_TRUE(container_->Write(Track::kVideo, picture_.sample, 0, 3600));
  {
    // The argument is the file's present size and 100 bytes more, less than the 300 bytes of the
    // lost sample. The block ends the full disk before the writes that have to succeed.
    const test::FullDisk disk(test::ReadFile(path_).size() + 100);
    EXPECT_FALSE(container_->Write(Track::kAudio, lost, 0, 1024));
  }
  ASSERT_TRUE(container_->Write(Track::kAudio, kept, 1024, 1024));
  ASSERT_TRUE(container_->Write(Track::kVideo, picture_.sample, 3600, 3600));
  ASSERT_TRUE(container_->Finish());

  // The track of sound starts at 1024, with no trace of the lost sample at 0.
  EXPECT_THAT(ProbedSamples(path_), ElementsAre("0,0,0", "0,3600,3600", "1,1024,1024"));
  const std::vector<uint8_t> file = test::ReadFile(path_);
  const test::Mp4Sample sound = test::SamplesOf(path_, 'a').at(0);
  // The index must lead to the bytes of the kept sample, not to what may be left of the lost one.
  EXPECT_TRUE(std::ranges::equal(Bytes(file).subspan(sound.position, sound.size), kept));
}

// An hour of pictures at 25 a second, stamped a millisecond early or late, with AAC at 8 kHz.
TEST_F(Mp4Movie, HoldsNoMoreThanTheIndexThatItWrites) {
  ASSERT_TRUE(container_);
  std::mt19937 random(7);
  // 90 ticks are a millisecond. Neighbouring pictures are thus 3,420 to 3,780 ticks apart, so few
  // steps in a row are equal and the table of durations can't shrink to a handful of runs.
  std::uniform_int_distribution<int64_t> jitter(-90, 90);
  std::uniform_int_distribution<size_t> size(100, 1000);
  const std::vector<uint8_t> bytes(1000, 0x5A);

  const size_t before = test::HeapInUse();
  int64_t sound = -1024;
  for (int64_t i = 0; i < 25 * 3600; ++i) {
    const int64_t time = i * 3600 + jitter(random);
    // Turns samples at 8 kHz into video ticks: 1,024 become 11,520. Sound is written until it has
    // passed the picture's time, which interleaves the tracks as in a live recording.
    for (; sound * 90 / 8 <= time; sound += 1024) {
      // A third of the drawn size, so 33 to 333 bytes.
      ASSERT_TRUE(container_->Write(Track::kAudio, Bytes(bytes).first(size(random) / 3), sound, 1024));
    }
    ASSERT_TRUE(container_->Write(Track::kVideo, Bytes(bytes).first(size(random)), time, 3600, i % 25 == 0));
  }
  // Measured before Finish, while the container still holds all that it needs for the index.
  const size_t held = test::HeapInUse() - before;
  ASSERT_TRUE(container_->Finish());
  const uint64_t index = test::IndexBytesOf(path_);
  EXPECT_LE(held, index) << "the index takes " << index << " bytes in the file";
}

// No test writes 4 GiB, so the table is read here: where the last chunk lies past 4 GiB, every offset takes 64 bits.
TEST(Mp4TrackIndex, GivesChunksPast4GiBOffsetsOf64Bits) {
  // The first value is the last chunk's offset just below 4 GiB, and the second one just above it.
  for (const uint64_t last : {uint64_t{0xFFFF'FF00}, uint64_t{0x1'0000'0010}}) {
    Mp4TrackIndex index(1000);
    // 0x8000'0000 sets the top bit of 32, so a signed offset would show up as wrong.
    const uint64_t offsets[] = {48, 0x8000'0000, last};
    // The samples are 16 bytes long and don't touch, so each starts a chunk of its own and the
    // table gets three entries.
    for (int64_t i = 0; i < 3; ++i) index.Add(offsets[i], 16, i * 40, i * 40, true, 40);
    File file = File::CreateTemporary("mp4-index");
    Mp4Boxes boxes(file, 0);
    index.WriteTables(boxes);
    ASSERT_TRUE(boxes.Flush());

    std::vector<uint8_t> tables(*file.Size());
    ASSERT_TRUE(file.ReadAt(0, tables));
    std::map<std::string, Bytes> bodies;
    // Each box begins with its size in four bytes, which counts the eight bytes of size and name,
    // and then its name. Adding the size leads to the next box.
    for (size_t at = 0; at + 8 <= tables.size(); at += BigEndian(Bytes(tables).subspan(at, 4))) {
      bodies[std::string(reinterpret_cast<const char*>(&tables[at + 4]), 4)] =
          Bytes(tables).subspan(at + 8, BigEndian(Bytes(tables).subspan(at, 4)) - 8);
    }
    const bool wide = last > UINT32_MAX;
    const Bytes chunks = bodies[wide ? "co64" : "stco"];
    // Four bytes of version and flags and four of the count come before the entries: 20 bytes in
    // all with 32-bit offsets, 32 with 64-bit ones.
    ASSERT_EQ(chunks.size(), 8 + 3 * (wide ? 8 : 4));
    // One wide offset moves the whole table to co64; the two forms never stand side by side.
    EXPECT_FALSE(bodies.contains(wide ? "stco" : "co64"));
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ(BigEndian(chunks.subspan(8 + i * (wide ? 8 : 4), wide ? 8 : 4)), offsets[i]);
  }
}

}  // namespace
}  // namespace davoravevor
