#include "utility/folders.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "foundation/date_text.h"
#include "foundation/text_convert.h"
#include "foundation/tick.h"
#include "foundation/time_zone.h"
#include "support/files.h"
#include "support/process.h"
#include "utility/date_range.h"
#include "utility/file_search.h"
#include "utility/quota.h"

namespace davoravevor::test {
namespace {

namespace fs = std::filesystem;

using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;

using Names = std::vector<std::string>;

constexpr uint64_t kMiB = 1 << 20;

// Each test works inside a folder of its own.
class Folders : public testing::Test {
 protected:
  Folders() { fs::current_path(dir_.path()); }
  ~Folders() override {
    fs::current_path(before_);
    SetTickSource(nullptr);
  }

  // Files that hold their own path.
  static void Make(const Names& paths) {
    for (const std::string& path : paths) {
      fs::create_directories(fs::absolute(path).parent_path());
      WriteFile(path, path);
    }
  }

  static void MakeAged(const std::string& path, uint64_t size, const std::string& date) {
    Make({path});
    fs::resize_file(path, size);
    OutputOf({"touch", "--date", date, path});
  }

  static Names Below(const std::string& folder) {
    Names paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      paths.push_back(entry.path().lexically_relative(folder));
    }
    return paths;
  }

  static void LetEachLookAtTheClockTakeASecond() {
    SetTickSource([] {
      static uint32_t now = 0;
      return now += 1000;
    });
  }

  const fs::path before_ = fs::current_path();
  const TempDir dir_;
};

TEST_F(Folders, AreCreatedWithThoseAbove) {
  Make({"file"});
  EXPECT_TRUE(CreateDirectoryPathW(L"a/录像/c/"));
  EXPECT_TRUE(CreateDirectoryPath("a"));
  for (const char* path : {"", "bare", "./file", "file/below"}) EXPECT_FALSE(CreateDirectoryPath(path)) << path;
  EXPECT_THAT(Below("."), UnorderedElementsAre("file", "a", "a/录像", "a/录像/c"));
}

TEST_F(Folders, DeletionNeverFollowsALinkAndSparesHiddenNames) {
  Make({"evidence/clip", "tree/a/b/file", "tree/c/.keep", "tree/c/file"});
  fs::create_symlink("../../evidence", "tree/a/link");
  fs::create_symlink("evidence", "link");

  for (const char* path : {"link", "link/", "link/./", "evidence/clip"}) EXPECT_FALSE(DeleteDirectoryTreeA(path));
  EXPECT_FALSE(DeleteDirectoryTreeA(""));
  EXPECT_FALSE(DeleteDirectoryTreeA("tree"));
  EXPECT_THAT(Below("."), UnorderedElementsAre("evidence", "evidence/clip", "link", "tree", "tree/c", "tree/c/.keep"));

  fs::remove("tree/c/.keep");
  EXPECT_TRUE(DeleteDirectoryTreeW(L"tree/"));
  EXPECT_FALSE(fs::exists("tree"));
  EXPECT_TRUE(DeleteDirectoryTreeA("tree"));
}

TEST_F(Folders, AreCopiedWithLinksAsLinks) {
  Make({"from/.hidden", "from/a/file", "from/b", "to/a/file", "to/own", "outside"});
  MakeAged("from/old", 5, "2001-02-03");
  fs::create_symlink("..", "from/a/loop");
  fs::create_symlink("../outside", "to/b");

  for (int round = 0; round < 2; ++round) ASSERT_TRUE(CopyDirectoryTreeW(L"to", L"from/"));
  EXPECT_EQ(RunCommand({"diff", "--recursive", "--no-dereference", "--exclude=own", "from", "to"}).status, 0);
  EXPECT_EQ(fs::last_write_time("to/old"), fs::last_write_time("from/old"));
  EXPECT_EQ(ReadTextFile("to/own"), "to/own");
  EXPECT_EQ(ReadTextFile("outside"), "outside");
}

TEST_F(Folders, CopyReportsFailureAndNeverGoesIntoItself) {
  Make({"from/a", "from/b", "from/c", "to/b/in the way"});
  fs::create_symlink("from", "link");

  EXPECT_FALSE(CopyDirectoryTreeA("new", "missing"));
  EXPECT_FALSE(fs::exists("new"));
  for (const char* to : {"", "from", "from/x/y", "link/x", "to/../from/x", "missing/../link/x"}) {
    EXPECT_FALSE(CopyDirectoryTreeA(to, "from")) << to;
  }
  EXPECT_THAT(Below("from"), UnorderedElementsAre("a", "b", "c"));
  EXPECT_TRUE(CopyDirectoryTreeA("from2", "from"));

  EXPECT_FALSE(CopyDirectoryTreeA("to", "from"));
  EXPECT_THAT(Below("to"), UnorderedElementsAre("a", "b", "b/in the way", "c"));
}

TEST_F(Folders, FallBackWhenTheyCannotBeWritten) {
  Make({"file"});
  std::string path = "a/b/";
  EXPECT_TRUE(PrepareWritableDirA("volume", "name", &path));
  EXPECT_EQ(path, "a/b/");
  EXPECT_THAT(Below("a/b"), IsEmpty());

  for (const char* unusable : {"", "file", "/proc/"}) {
    path = unusable;
    EXPECT_TRUE(PrepareWritableDirA("volume", "name", &path));
    EXPECT_EQ(path, "volume/name/");
  }
  EXPECT_TRUE(fs::is_directory("volume/name"));
  path.clear();
  EXPECT_FALSE(PrepareWritableDirA("file", "name", &path));
}

TEST_F(Folders, AreListedOldestFirst) {
  SetTimeZone("CST-8");
  MakeAged("d/中", 5120 * kMiB, "2024-03-04 23:08:09 UTC");
  MakeAged("d/ancient", 1, "1975-01-01");
  MakeAged("d/distant", 2, "2200-01-01");
  Make({"d/folder/file"});

  constexpr uint16_t kDate = 0x5865, kTime = 0x3904;  // 2024-03-05 07:08:08
  std::vector<FileInfoW> files = {{L"given", 0, kDate, kTime}};
  uint64_t total = 100;
  EXPECT_FALSE(ListFilesW(L"missing/", &files, &total));
  ASSERT_TRUE(ListFilesW(L"d/", &files, &total));
  EXPECT_THAT(files, ElementsAre(FieldsAre(L"d/ancient", 1, 0x21, 0), FieldsAre(L"given", 0, kDate, kTime),
                                 FieldsAre(L"d/中", 5120 * kMiB, kDate, kTime),
                                 FieldsAre(L"d/distant", 2, testing::Gt(kDate), testing::_)));
  EXPECT_EQ(total, 5120 * kMiB + 103);

  bool slow = false;
  LetEachLookAtTheClockTakeASecond();
  ASSERT_TRUE(ListFilesByDateW(L"d", &files, &total, &slow));
  EXPECT_EQ(total, 5120 * kMiB + 3);
  EXPECT_TRUE(slow);
  SetTickSource([] { return 0u; });
  ASSERT_TRUE(ListFilesByDateW(L"d", &files, &total, &slow));
  EXPECT_FALSE(slow);
}

TEST_F(Folders, CleanUpDeletesTheOldestUntilBelowTheLimit) {
  MakeAged("d/c", kMiB, "2020-01-01");
  MakeAged("d/\xFF", 3072 * kMiB, "2021-01-01");
  MakeAged("d/a", kMiB, "2022-01-01 10:00:00");
  MakeAged("d/b", kMiB, "2022-01-01 10:00:02");
  MakeAged("d/folder/file", 9 * kMiB, "2019-01-01");
  Make({"here"});

  DeleteOldestFilesA("", 0, true);
  EXPECT_TRUE(fs::exists("here"));
  for (const int limit : {-1, 3076, INT32_MAX}) DeleteOldestFilesA("d/", limit, true);
  EXPECT_EQ(Below("d").size(), 6u);
  DeleteOldestFilesA("d/", 3075, true);
  EXPECT_THAT(Below("d"), UnorderedElementsAre("\xFF", "a", "b", "folder", "folder/file"));
  DeleteOldestFilesW(L"d", 2, true);
  EXPECT_THAT(Below("d"), UnorderedElementsAre("b", "folder", "folder/file"));
}

TEST_F(Folders, CleanUpDeletesALinkButNotWhatItLeadsTo) {
  Make({"outside", "elsewhere/kept", "d/own"});
  fs::create_symlink("../outside", "d/file link");
  fs::create_directory_symlink("../elsewhere", "d/folder link");
  DeleteOldestFilesA("d/", 0, true);
  EXPECT_THAT(Below("d"), UnorderedElementsAre("folder link"));
  EXPECT_EQ(ReadTextFile("outside"), "outside");
  EXPECT_EQ(ReadTextFile("elsewhere/kept"), "elsewhere/kept");
}

TEST_F(Folders, CleanUpKeepsToItsTimeUnlessToldNotTo) {
  for (int i = 0; i < 10; ++i) Make({"d/" + std::to_string(i)});
  LetEachLookAtTheClockTakeASecond();
  DeleteOldestFilesA("d/", 0, false);
  EXPECT_EQ(Below("d").size(), 7u);
  DeleteOldestFilesA("d/", 0, true);
  EXPECT_THAT(Below("d"), IsEmpty());
}

template <typename Char>
Names NamesOf(const std::vector<FoundFile<Char>>& found) {
  Names names;
  for (const auto& file : found) names.push_back(ToAnsi(file.name));
  return names;
}

TEST_F(Folders, AreSearchedWithWildcardsInAnyComponent) {
  Make({"top.txt", "d/a.txt", "d/中.TXT", "d/a.txt.txt", "d/[a]", "d/x.txt/b.txt", "d/*/c.txt"});
  const std::pair<const char*, Names> cases[] = {
      {"*", {"top.txt"}},
      {"d/*.txt", {"d/a.txt", "d/中.TXT", "d/a.txt.txt"}},
      {"d/?.txt", {"d/a.txt", "d/中.TXT"}},
      {"d/[*.*", {"d/[a]"}},
      {"d/*/*.txt", {"d/x.txt/b.txt", "d/*/c.txt"}},
      {"?/x*/b.txt", {"d/x.txt/b.txt"}},
      {"d/a.txt", {"d/a.txt"}},
      {"d/x.txt", {}},
      {"missing/*", {}},
  };
  for (const auto& [pattern, expected] : cases) {
    std::vector<FoundFileA> found;
    EXPECT_TRUE(FindFilesA(pattern, &found, true));
    EXPECT_THAT(NamesOf(found), UnorderedElementsAreArray(expected)) << pattern;
  }

  std::vector<FoundFileW> found;
  EXPECT_FALSE(FindFilesW(L"d/", &found, false));
  EXPECT_FALSE(FindFilesW(L"", &found, false));
  EXPECT_TRUE(FindFilesW(L"d/中*", &found, false));
  ASSERT_THAT(NamesOf(found), ElementsAre("中.TXT"));
  EXPECT_EQ(found[0].size, sizeof "d/中.TXT" - 1);
}

TEST_F(Folders, AreSearchedOnceEachAtAnyDepth) {
  Make({"d/1.mp4", "d/a/2.mp4", "d/a/clips/deep/3.mp4", "d/*/4.mp4", "d/a/other"});
  fs::create_symlink("..", "d/a/loop");
  const std::pair<const wchar_t*, Names> cases[] = {
      {L"d", {"d/1.mp4", "d/a/2.mp4", "d/a/clips/deep/3.mp4", "d/*/4.mp4"}},
      {L"d/a*", {"d/1.mp4", "d/a/2.mp4", "d/a/clips/deep/3.mp4"}},
      {L"d/*/clips", {"d/1.mp4", "d/a/clips/deep/3.mp4"}},
      {L"", {}},
  };
  for (const auto& [root, expected] : cases) {
    std::vector<FoundFileW> found;
    EXPECT_EQ(FindFilesRecursiveW(root, L"*.mp4", &found, true), *root != 0);
    EXPECT_THAT(NamesOf(found), UnorderedElementsAreArray(expected)) << ToAnsi(root);
  }
}

TEST(DateRanges, AreCutAtTheEndsOfMonths) {
  const auto split = [](const SYSTEMTIME& a, const SYSTEMTIME& b) {
    std::vector<DateRange> pieces;
    SplitDateRangeByMonth(a, b, &pieces);
    Names texts;
    for (const auto& [first, last] : pieces) texts.push_back(FormatDateTimeA(first) + " " + FormatDateTimeA(last));
    return texts;
  };
  const SYSTEMTIME december = {2023, 12, 0, 31, 10, 0, 0, 250};
  const SYSTEMTIME march = {2024, 3, 0, 3, 12, 0, 0, 0};
  EXPECT_THAT(split(december, march),
              ElementsAre("2023-12-31 10:00:00 2023-12-31 23:59:59", "2024-01-01 00:00:00 2024-01-31 23:59:59",
                          "2024-02-01 00:00:00 2024-02-29 23:59:59", "2024-03-01 00:00:00 2024-03-03 12:00:00"));
  EXPECT_EQ(split(march, december), split(december, march));
  EXPECT_THAT(split(march, {2024, 3, 0, 1, 0, 0, 0, 0}), ElementsAre("2024-03-01 00:00:00 2024-03-03 12:00:00"));
  EXPECT_THAT(split(march, {2024, 0, 0, 1, 0, 0, 0, 0}), IsEmpty());
  EXPECT_THAT(split(march, {2024, 13, 0, 1, 0, 0, 0, 0}), IsEmpty());
}

}  // namespace
}  // namespace davoravevor::test
