// A recording whose disk holds up one write for a while, as a drive that spins up, a busy array or a network share do.
// The write is held from outside the host's process, which feeds a camera's frames in real time.

#include <gmock/gmock.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "api/player_host.h"
#include "support/files.h"
#include "support/mp4_probe.h"
#include "support/native_recording.h"
#include "support/stream.h"
#include "support/write_faults.h"

namespace davoravevor::test {
namespace {

using std::chrono::milliseconds;

constexpr int kPictures = 150;  // as the host sends them

struct HostReport {
  std::map<std::string, int> values;
  std::vector<int> pictures;
};

HostReport ReadReport(const std::string& path) {
  HostReport report;
  std::istringstream lines(ReadTextFile(path));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "pictures") {
      for (int picture = 0; words >> picture;) report.pictures.push_back(picture);
      continue;
    }
    words >> report.values[key];
  }
  return report;
}

// The pictures of a recording, judged without the library: each one's number in the stream, in file order.
std::vector<int> PicturesIn(const std::string& path, const Stream& stream) {
  std::vector<int> pictures;
  if (path.ends_with(".mp4")) {
    const std::vector<Mp4Sample> samples = SamplesOf(path, 'v');
    for (size_t i = 0; i < samples.size(); ++i) pictures.push_back(static_cast<int>(i));
    return pictures;
  }
  for (const NativeRecord& record : ReadNativeRecording(path).records) {
    if (record.IsVideo()) pictures.push_back(stream.PictureAt(record.stamp));
  }
  return pictures;
}

// A live player (mode 0 at the default delays), a direct one (mode 2) and a channel of a group, each with its write
// held up for less than the recording may queue and for far more.
class SlowDisk : public testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(SlowDisk, HoldsUpNeitherTheInputNorLivePlay) {
  const std::string mode = std::get<0>(GetParam());
  const milliseconds stall(std::get<1>(GetParam()));
  Stream stream({.frames = kPictures, .gop = 25});
  stream.AddSound(ZOVORURE_AUDIO_G711A, Tone(440, 8000, kPictures * 320));
  const TempDir frames;
  stream.SaveFrames(frames / "frames");
  for (const std::string name : {"a.rec", "a.mp4"}) {
    const std::string what = mode + ", " + name + ", held up " + std::to_string(stall.count()) + " ms";
    const TempDir dir;
    const std::string path = dir / name;
    TraceOptions options;
    options.out_path = dir / "report";
    options.err_path = dir / "errors";
    // The first writes are the file's head; this one comes while pictures arrive.
    const TracedRun run = RunWithWriteFaults({RECORDING_HOST_PATH, mode, frames / "frames", path}, path,
                                             {WriteFault::Stall(12, stall)}, options);
    ASSERT_EQ(run.status, 0) << what << ": " << ReadTextFile(dir / "errors");
    ASSERT_EQ(run.struck, 1U) << what;
    const HostReport report = ReadReport(dir / "report");
    EXPECT_LE(report.values.at("input_ms"), 100) << what;
    EXPECT_LE(report.values.at("leap_ms"), 500) << what << ": the play stamp leapt";
    if (mode != "group") {
      EXPECT_EQ(report.pictures, Range(0, kPictures - 1)) << what;
    }

    const std::vector<int> recorded = PicturesIn(path, stream);
    if (stall < milliseconds(4000)) {  // the queue holds that
      EXPECT_EQ(report.values.at("status"), ZOVORURE_OK) << what;
      EXPECT_EQ(report.values.at("stop"), ZOVORURE_OK) << what;
      EXPECT_EQ(recorded, Range(0, kPictures - 1)) << what;
      continue;
    }
    // The disk fell behind by more than the recording may queue: it ended, and the host is told.
    EXPECT_EQ(report.values.at("status"), ZOVORURE_NOT_DONE) << what;
    EXPECT_EQ(report.values.at("stop"), ZOVORURE_FRAMES_LOST) << what;
    ASSERT_FALSE(recorded.empty()) << what;
    EXPECT_EQ(recorded, Range(0, recorded.back())) << what << ": what was taken before is kept, in order";
    EXPECT_LT(recorded.size(), size_t{kPictures}) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Players, SlowDisk,
                         testing::Combine(testing::Values("live", "direct", "group"), testing::Values(2000, 20000)));

}  // namespace
}  // namespace davoravevor::test
