/*
 * Runs the benchmarks named on the command line, in the table's order, or the whole table when no
 * name is given, with a temporary folder as their state home.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "benchmarks.h"
#include "support/files.h"

namespace davoravevor::bench {

const test::Stream& FullHdStream() {
  // Encoded on the first call and kept, so that later benchmarks share it without encoding again.
  static const test::Stream stream(
      {.width = 1920, .height = 1080, .frames = 250, .gop = 50, .encoder_params = "bitrate=4000"});
  return stream;
}

}  // namespace davoravevor::bench

int main(int argc, char** argv) {
  using namespace davoravevor::bench;
  const std::pair<std::string_view, void (*)()> benchmarks[] = {
      {"play", BenchPlay},     {"group", BenchGroup},
      {"idle", BenchIdle},     {"latency", BenchLatency},
      {"memory", BenchMemory}, {"native", BenchNativeFiles},
      {"mp4", BenchMp4},       {"mp4-hour", BenchMp4Hour},
      {"seek", BenchSeek},     {"record-input", BenchRecordInput},
  };
  const davoravevor::test::TempDir state;
  setenv("XDG_STATE_HOME", state.path().c_str(), 1);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  const std::vector<std::string_view> names(argv + 1, argv + argc);
  int ran = 0;
  for (const auto& [name, run] : benchmarks) {
    if (!names.empty() && std::ranges::count(names, name) == 0) continue;
    run();
    ++ran;
  }
  // With one known and one unknown name, ran is 1 against 2: the known one has run, and the exit
  // status is 2.
  if (ran >= std::ssize(names)) return 0;
  std::fputs("There is no such benchmark.\n", stderr);
  return 2;
}
