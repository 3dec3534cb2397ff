// What writing, reading and seeking recordings cost. The files stay in the page cache, so the disk doesn't hide it.

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "benchmarks.h"
#include "measure.h"
#include "recfile/rec_file.h"
#include "support/files.h"
#include "support/mp4_probe.h"
#include "support/process.h"
#include "support/write_faults.h"

namespace davoravevor::bench {
namespace {

using test::Check;
using test::Frame;
using test::Stream;

constexpr int kLoops = 30;  // of the clip: five minutes

void ForEachFrame(const Stream& stream, int loops, const std::function<void(const Frame&, uint64_t stamp)>& take) {
  // Reaches one step past the last frame, so that the first frame of a round follows the last of
  // the round before at the usual distance and the stamps keep rising.
  const uint64_t length = stream.StampOf(stream.clip.options.frames) - stream.StampOf(0);
  for (int loop = 0; loop < loops; ++loop) {
    for (const Frame& frame : stream.frames) take(frame, frame.stamp + loop * length);
  }
}

// before_close runs with the frames written and the writer still open, so a caller can see what is
// held in memory or on disk before closing adds its part.
void Record(
    const Stream& stream, int loops, const std::string& path, const std::function<void()>& before_close = [] {}) {
  ZOVORURE_Writer* writer = nullptr;
  Check(ZOVORURE_OpenWriter(&writer, path.c_str()));
  Check(ZOVORURE_SetFileHead(writer, &stream.attr, sizeof stream.attr));
  ForEachFrame(stream, loops, [&](const Frame& frame, uint64_t stamp) {
    Check(ZOVORURE_WriteFrame(writer, frame.data.data(), frame.data.size(), frame.type, stamp, nullptr, nullptr));
  });
  before_close();
  Check(ZOVORURE_CloseWriter(writer));
}

void WritePlain(const Stream& stream, const std::string& path) {
  // There is no O_TRUNC: Making removes the file before each run, so this starts from an empty
  // one.
  const int file = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ForEachFrame(stream, kLoops, [&](const Frame& frame, uint64_t) {
    Check(write(file, frame.data.data(), frame.data.size()) != std::ssize(frame.data));
  });
  Check(close(file));
}

// Milliseconds to make `path` anew.
std::function<double()> Making(const std::string& path, std::function<void()> work) {
  // path and work are copied, since the function returned outlives the call. Removing the old file
  // is left out of the time.
  return [=] {
    std::filesystem::remove(path);
    return 1000 * WallSeconds(work);
  };
}

}  // namespace

void BenchNativeFiles() {
  const Stream& stream = FullHdStream();
  const test::TempDir dir;
  const std::string native = dir / "clip.rec", plain = dir / "clip.h264";
  // The last round leaves both files in place, and the reading below depends on them.
  const Pair writing = ByTurns(7, Making(native, [&] { Record(stream, kLoops, native); }),
                               Making(plain, [&] { WritePlain(stream, plain); }));
  ReportRatio("Writing 5 minutes of 1080p, native", writing, "ms", "plain writes", 2);

  const auto read_native = [&] {
    const std::unique_ptr<CRecFile> reader = CRecFile::CreateRecFile(native);
    reader->Rewind();
    ForEachFrame(stream, kLoops, [&](const Frame&, uint64_t) { Check(!reader->ReadFrame()); });
  };
  std::vector<uint8_t> buffer(kMaxFrameBytes);
  // Reads the sizes that were written, one call a frame, into a buffer made before the clock
  // starts.
  const auto read_plain = [&] {
    const int file = open(plain.c_str(), O_RDONLY);
    ForEachFrame(stream, kLoops, [&](const Frame& frame, uint64_t) {
      Check(read(file, buffer.data(), frame.data.size()) != std::ssize(frame.data));
    });
    close(file);
  };
  const Pair reading = ByTurns(
      7, [&] { return 1000 * WallSeconds(read_native); }, [&] { return 1000 * WallSeconds(read_plain); });
  ReportRatio("Reading them", reading, "ms", "plain reads", 2);
}

void BenchMp4() {
  const Stream& stream = FullHdStream();
  const test::TempDir dir;
  const std::string source = dir / "source.mp4", ours = dir / "ours.mp4", theirs = dir / "theirs.mp4";
  Record(stream, kLoops, source);  // from an MP4, ffmpeg has no units to search for
  // ffmpeg asks before it overwrites a file, so Making has to remove theirs first. Its time
  // includes starting the process.
  const auto copy = [&] { test::OutputOf({"ffmpeg", "-v", "error", "-i", source, "-c", "copy", theirs}); };
  const Pair ms = ByTurns(5, Making(ours, [&] { Record(stream, kLoops, ours); }), Making(theirs, copy));
  ReportRatio("Writing 5 minutes of 1080p, MP4", ms, "ms", "ffmpeg -c copy", 1);
}

void BenchMp4Hour() {
  Stream second({.width = 640, .height = 360, .frames = 25, .gop = 25, .encoder_params = "bitrate=500"});
  // The sound is one second long like the pictures, so 3600 rounds join up into an hour.
  second.AddSound(ZOVORURE_AUDIO_G711A, test::Voice(8000, 8000));
  const test::TempDir dir;
  const std::string path = dir / "hour.mp4";
  malloc_trim(0);
  const double before = AllocatedMiB();
  double held = 0;
  // held is taken before the writer closes, while the time covers the closing as well.
  const double seconds = WallSeconds([&] { Record(second, 3600, path, [&] { held = AllocatedMiB() - before; }); });
  char index[32];
  std::snprintf(index, sizeof index, "%.2f", static_cast<double>(test::IndexBytesOf(path)) / (1 << 20));
  ReportFigure("An hour of 360p25 with G.711 as MP4, held until the close", held, "MiB",
               "25 pictures and 50 sound packets a second; its index in the file " + std::string(index) + " MiB", 16);
  ReportFigure("Writing it", seconds, "s", "an hour", 120);
}

void BenchSeek() {
  const Stream second({.width = 640, .height = 360, .frames = 25, .gop = 25, .encoder_params = "bitrate=500"});
  const test::TempDir dir;
  for (const auto& [name, seconds] : {std::pair{"minute", 60}, {"hour", 3600}}) {
    const std::string path = dir / name;
    // The copy is taken before the writer closes and serves as the file without an index.
    Record(second, seconds, path, [&] { std::filesystem::copy_file(path, path + "-cut"); });
  }

  const auto seeking = [&](const std::string& name) {
    // Reader and generator live in the closure, so opening isn't timed and the positions go on
    // from round to round. The reader is a shared_ptr because std::function needs a target that
    // can be copied. With its default seed the generator gives the same numbers in every run.
    return [reader = std::shared_ptr(CRecFile::CreateRecFile(dir / name)), random = std::mt19937()]() mutable {
      constexpr int kSeeks = 2000;
      const double seconds = WallSeconds([&] {
        for (int i = 0; i < kSeeks; ++i) {
          // A seek counts together with reading the frame it lands on, and either one failing
          // fails the check.
          Check(!reader->Seek(random() % reader->GetFileInfo().nTotalMinSecond) || !reader->ReadFrame());
        }
      });
      // 2000 seeks in 0.02 s are 10 us each.
      return seconds * 1e6 / kSeeks;
    };
  };
  // The hour is 60 times as long as the minute, but a seek in it may cost at most twice as much.
  ReportRatio("A seek in an hour, with an index", ByTurns(5, seeking("hour"), seeking("minute")), "us", "in a minute",
              2);
  ReportRatio("A seek in an hour, without", ByTurns(5, seeking("hour-cut"), seeking("minute-cut")), "us", "in a minute",
              2);
}

// A direct stream fed ten seconds of 1080p in real time: its input calls without a recording, with one, and with one
// whose disk holds up a write for 2 s, held from outside the host's process.
void BenchRecordInput() {
  const Stream& stream = FullHdStream();
  const test::TempDir dir;
  stream.SaveFrames(dir / "frames");
  const auto run = [&](const std::string& path, bool stalled) {
    const test::Command host = {RECORDING_HOST_PATH, "direct", dir / "frames", path};
    test::TraceOptions options;
    options.out_path = dir / "report";
    // A path of "-" means no recording, so the faults are tied to another name. All three runs go
    // through the same tracing, so that its cost is in each of them.
    test::RunWithWriteFaults(host, path == "-" ? dir / "none" : path,
                             {test::WriteFault::Stall(stalled ? 12 : SIZE_MAX, std::chrono::milliseconds(2000))},
                             options);
    std::map<std::string, double> report;
    std::istringstream lines(test::ReadTextFile(dir / "report"));
    for (std::string key; lines >> key;) {
      // The report is pairs of a key and a number up to the key "pictures", where reading stops.
      if (key == "pictures") break;
      lines >> report[key];
    }
    return std::pair(report["input_us"], report["input_ms"]);
  };
  const auto [off_median, off_longest] = run("-", false);
  const auto [on_median, on_longest] = run(dir / "a.rec", false);
  const auto [stalled_median, stalled_longest] = run(dir / "b.rec", true);
  ReportRatio("An input call, median, recording", {on_median, off_median}, "us", "not recording", 1.5);
  ReportFigure("The longest, not recording", off_longest, "ms", "", 100);
  ReportFigure("The longest, recording", on_longest, "ms", "", 100);
  // A longest call below 100 ms while a write is held up for 2000 ms means that no input call
  // waited for that write to end.
  ReportFigure("The longest, a write held up 2 s", stalled_longest, "ms",
               "median " + std::to_string(stalled_median) + " us", 100);
}

}  // namespace davoravevor::bench
