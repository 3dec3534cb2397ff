/*
 * Connects a target's Fuzz and MakeSeeds to libFuzzer's entry points. Initialization runs once,
 * before any input, and with the seeds option ends the process there. Otherwise each input goes to
 * Fuzz, and a failed check aborts the run.
 */
#include "fuzz/fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/files.h"

extern "C" {
#include <libavutil/log.h>
}

namespace davoravevor::test {

void FailCheck(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

std::string ScratchPath(std::string_view name) {
  // Made on the first call and kept, so a name gives the same path for every input.
  static const TempDir dir;
  std::filesystem::remove(dir / name);  // far quicker than writing over it
  return dir / name;
}

// With "--seeds=FOLDER", a target only writes its seeds there.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  constexpr std::string_view kSeedsOption = "--seeds=";

  setenv("XDG_STATE_HOME", ScratchPath("state").c_str(), 1);  // for the library's log
  av_log_set_level(AV_LOG_QUIET);

  const std::string_view option = *argc == 2 ? (*argv)[1] : "";
  if (!option.starts_with(kSeedsOption)) return 0;
  const std::string folder(option.substr(kSeedsOption.size()));
  int number = 0;
  for (const Seed& seed : MakeSeeds()) WriteFile(folder + '/' + std::to_string(++number), seed.bytes);
  // Unlike an abort, this still destroys the static TempDir.
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz(FuzzInput({data, size}));
  return 0;
}

}  // namespace davoravevor::test
