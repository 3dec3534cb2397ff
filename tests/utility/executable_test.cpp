#include "utility/executable.h"

#include <gmock/gmock.h>

#include "foundation/text_convert.h"
#include "support/files.h"
#include "support/process.h"

namespace davoravevor::test {
namespace {

TEST(Executable, KeepsANameThatHasNoExtension) {
  EXPECT_EQ(GetExeBaseNameW(), L"utility_tests");
  EXPECT_EQ(GetExeFileVersionA(), std::nullopt);
}

TEST(Executable, OurLibraryStatesItsVersionEvenWhenStripped) {
  const TempDir dir;
  OutputOf({"strip", "--strip-all", "-o", dir / "库", LIBRARY_PATH});
  EXPECT_EQ(GetFileVersionStringA(LIBRARY_PATH), PROJECT_VERSION);
  EXPECT_EQ(GetFileVersionStringW(FromAnsi<wchar_t>(dir / "库")), L"" PROJECT_VERSION);
  EXPECT_THAT(OutputOf({"readelf", "--notes", dir / "库"}), testing::ContainsRegex("FileVersion.*NT_VERSION"));
}

TEST(Executable, DamageNeverGivesAnotherVersion) {
  const TempDir dir;
  const std::string library = ReadTextFile(LIBRARY_PATH);
  const size_t owner = library.find("FileVersion");
  const std::string head = library.substr(0, owner + 512);
  const auto version_of = [&](const std::string& content) {
    WriteFile(dir / "file", content);
    return GetFileVersionStringA(dir / "file");
  };
  ASSERT_EQ(version_of(head), PROJECT_VERSION);

  for (size_t at = 0; at < owner; at += 4) {
    EXPECT_EQ(version_of(head.substr(0, at)), std::nullopt);
    EXPECT_EQ(version_of(std::string(head).replace(at, 4, 4, '\xFF')).value_or(PROJECT_VERSION), PROJECT_VERSION) << at;
  }
  EXPECT_EQ(GetFileVersionStringA(dir.path()), std::nullopt);
}

}  // namespace
}  // namespace davoravevor::test
