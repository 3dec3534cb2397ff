/*
 * Writes log lines into a temporary state directory and reads the file back, then checks that an
 * unwritable place causes no output.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

#include "kits/log/quillet.h"
#include "support/files.h"

namespace davoravevor::test {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(Log, WritesLinesAtOrAboveItsLevelUntilClosed) {
  const TempDir state;
  setenv("XDG_STATE_HOME", state.path().c_str(), 1);
  CQuillet2 log(nullptr);
  log.SetLogName("name");

  log.WriteStrInfoEx(1, "below the level");
  // Not even the log's directory may appear before a line is really written.
  EXPECT_TRUE(std::filesystem::is_empty(state.path()));

  // The escaped percent sign must survive the handling of %I64d, so "100%%I64d" comes out as
  // "100%I64d".
  log.WriteStrInfoEx(2, "%s %I64d %06d %20I64u 100%%I64d {}", "f", int64_t{-5000000000}, 7, UINT64_MAX);
  // Without this the dump at level 0 would be dropped.
  log.SetLevel(0);
  log.WriteHex(0, "\x01\xFE", 2, "len:%d", 2);
  log.Close();
  log.WriteStrInfoEx(2, "after the close");

  const std::string text = ReadTextFile(state / "name/name.log");
  EXPECT_THAT(text, HasSubstr("f -5000000000 000007 18446744073709551615 100%I64d {}\n"));
  EXPECT_THAT(text, HasSubstr("len:2 01 FE\n"));
  EXPECT_THAT(text, Not(testing::ContainsRegex("below|after")));
}

TEST(Log, StaysSilentWhenItCannotBeWritten) {
  // /dev/null is no directory, so nothing can be created below it, not even by root.
  setenv("XDG_STATE_HOME", "/dev/null/state", 1);
  testing::internal::CaptureStderr();
  CQuillet2 log(nullptr);
  log.WriteStrInfoEx(2, "first");
  log.WriteStrInfoEx(2, "second");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace davoravevor::test
