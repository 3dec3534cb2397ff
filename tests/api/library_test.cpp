/*
 * Checks the built library from outside: its exported symbols, its effect on host programs run as
 * separate processes, and its settings file. Those hosts get fresh temporary directories, so what
 * one run leaves behind can't reach the next. Only the test of the open file limit calls the
 * library in this process.
 */
#include <gmock/gmock.h>
#include <sys/resource.h>

#include <filesystem>
#include <regex>
#include <set>

#include "davoravevor/davoravevor.h"
#include "support/files.h"
#include "support/process.h"

namespace davoravevor::test {
namespace {

// Collects the first capture group of each match; as a set, order and repeats don't count.
std::set<std::string> Matches(const std::string& text, const char* pattern) {
  const std::regex expression(pattern);
  return {std::sregex_token_iterator(text.begin(), text.end(), expression, 1), std::sregex_token_iterator()};
}

TEST(Library, ShowsExactlyTheFunctionsOfItsHeader) {
  const auto declared = Matches(ReadTextFile(HEADER_PATH), R"(\nZOVORURE_API [^(]*\b(\w+)\()");
  const auto visible = Matches(OutputOf({"nm", "--dynamic", "--defined-only", LIBRARY_PATH}), R"((\S+)\n)");
  // Guards the comparison below: if neither pattern matched anything, two empty sets would be
  // equal.
  EXPECT_THAT(declared, testing::Contains("ZOVORURE_Initialize"));
  EXPECT_THAT(visible, testing::ContainerEq(declared));
}

TEST(Library, LoadsIntoACProgramWithoutAThreadOrAFile) {
  const TempDir home;
  EXPECT_EQ(OutputOf({"env", "--chdir", home.path(), "HOME=" + home.path(), C_HOST_PATH}), "threads: 1\n");
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

TEST(Library, ServesHostsThatHoldTheirHandlesAsVoidPointers) {
  for (const char* host : {VOID_HANDLE_HOST_C_PATH, VOID_HANDLE_HOST_CPP_PATH}) {
    const TempDir home;
    const CommandResult result = RunCommand({"env", "--chdir", home.path(), "HOME=" + home.path(), host});
    EXPECT_EQ(result.out, "ok\n") << host << result.err;
    EXPECT_EQ(result.status, 0);
  }
}

TEST(Library, HonoursAConfigurationFileBesideIt) {
  using testing::HasSubstr;
  const TempDir dir;
  // The copy lets a settings file lie beside the library without touching the build;
  // LD_LIBRARY_PATH=. points the loader to it.
  std::filesystem::copy_file(LIBRARY_PATH, dir / "libdavoravevor.so.1");
  const auto run = [&](const std::string& settings) {
    WriteFile(dir / "libdavoravevor.ini", "[LOG]\nLevel=1\n" + settings);
    const TempDir state;
    const std::string out =
        OutputOf({"env", "--chdir", dir.path(), "LD_LIBRARY_PATH=.", "XDG_STATE_HOME=" + state.path(),
                  "ASAN_OPTIONS=detect_leaks=0", C_HOST_PATH, "delay"});
    // What the host prints and what the library logs are joined, so one matcher can look for both.
    return out + ReadTextFile(state / "davoravevor/davoravevor.log");
  };

  EXPECT_THAT(run(""),
              testing::AllOf(HasSubstr("delay: 1"), HasSubstr("nCoderType:1\n"), HasSubstr("CreateVDecoder H264")));
  EXPECT_THAT(run("[CONFIG]\nVideoDelayEnable=0\nDefaultAudioCoder=17\n[FixedDecoder]\nH264=1\n"),
              testing::AllOf(HasSubstr("delay: 0"), HasSubstr("nCoderType:17\n"),
                             testing::Not(HasSubstr("CreateVDecoder H264"))));
}

TEST(Library, RaisesTheOpenFileLimitButNeverLowersIt) {
  // The first case raises 1024 to 2048; the second starts above that and must stay at 3000. Only
  // the soft limit is changed, so the hard limit has to allow 3000.
  for (const auto& [before, after] : {std::pair<rlim_t, rlim_t>{1024, 2048}, {3000, 3000}}) {
    rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = before;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    ZOVORURE_Initialize();
    getrlimit(RLIMIT_NOFILE, &limit);
    EXPECT_EQ(limit.rlim_cur, after);
  }
}

}  // namespace
}  // namespace davoravevor::test
