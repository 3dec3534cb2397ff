#include "utility/files.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "foundation/text_convert.h"
#include "foundation/time_zone.h"
#include "support/files.h"
#include "support/process.h"

namespace davoravevor::test {
namespace {

TEST(Files, TellFilesFromFolders) {
  const TempDir dir;
  ASSERT_TRUE(CreateEmptyFileA(dir / "录像"));
  std::filesystem::create_symlink("missing", dir / "dangling");

  EXPECT_TRUE(IsFileW(FromAnsi<wchar_t>(dir / "录像")));
  EXPECT_FALSE(IsDirectoryA(dir / "录像"));
  EXPECT_TRUE(IsDirectoryA(dir.path()));
  EXPECT_FALSE(IsFileA(dir.path()));
  EXPECT_FALSE(PathExistsA(dir / "dangling"));
  EXPECT_FALSE(PathExistsA(""));
}

TEST(Files, AreWrittenAndReadWhole) {
  const TempDir dir;
  const std::wstring path = FromAnsi<wchar_t>(dir / "录像");
  const std::vector<uint8_t> content = {1, 0, '\n', 0xFF};
  WriteFile(dir / "录像", "something longer");
  ASSERT_TRUE(WriteWholeFileW(path, content));
  EXPECT_EQ(ReadFile(dir / "录像"), content);
  EXPECT_EQ(ReadWholeFileW(path), content);

  uint8_t head[6] = {};
  EXPECT_EQ(ReadFileHeadW(path, MutableBytes(head, 3)), 3u);
  EXPECT_THAT(head, testing::ElementsAre(1, 0, '\n', 0, 0, 0));
  EXPECT_EQ(ReadFileHeadW(path, head), 4u);

  ASSERT_TRUE(SetFileLengthW(path, 3));
  EXPECT_EQ(ReadFile(dir / "录像"), std::vector<uint8_t>(3));
  ASSERT_TRUE(CreateEmptyFileA(dir / "录像"));
  EXPECT_EQ(ReadWholeFileW(path), std::nullopt);
  EXPECT_EQ(ReadFileHeadW(path, head), 0u);
}

TEST(Files, ReportFailures) {
  const TempDir dir;
  uint8_t bytes[4] = {};
  EXPECT_FALSE(WriteWholeFileA("/dev/full", bytes));
  EXPECT_FALSE(SetFileLengthA("/dev/full", 10));
  for (const std::string& path : {dir.path(), dir / "missing/file"}) {
    EXPECT_FALSE(WriteWholeFileA(path, bytes));
    EXPECT_EQ(ReadWholeFileA(path), std::nullopt);
    EXPECT_EQ(ReadFileHeadA(path, bytes), std::nullopt);
    EXPECT_EQ(GetFileSize64A(path), 0);
  }
  EXPECT_FALSE(GetFileWriteTimeA(dir / "missing"));
}

TEST(Files, TellLargeSizesAndLocalWriteTimes) {
  const TempDir dir;
  SetTimeZone("CST-8");
  ASSERT_TRUE(SetFileLengthA(dir / "big", 3u << 30));
  OutputOf({"touch", "--date=2024-03-04 23:08:09.25 UTC", dir / "big"});

  EXPECT_EQ(GetFileSize64A(dir / "big"), int64_t{3} << 30);
  EXPECT_EQ(GetFileSizeA(dir / "big"), INT32_MAX);
  EXPECT_THAT(GetFileWriteTimeA(dir / "big").value(), testing::FieldsAre(2024, 3, 2, 5, 7, 8, 9, 250));
}

TEST(Files, ExtensionFollowsTheLastDot) {
  EXPECT_TRUE(HasFileExtensionW(L"a.b.MP4", L"mp4"));
  EXPECT_FALSE(HasFileExtensionA("a.mp4x", "mp4"));
  EXPECT_FALSE(HasFileExtensionA("mp4", ""));
  EXPECT_EQ(GetFileExtensionA("/a.b/file"), "b/file");
  EXPECT_EQ(GetFileExtensionW(L"a."), L"");
}

}  // namespace
}  // namespace davoravevor::test
