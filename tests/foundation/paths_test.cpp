#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/app_path.h"
#include "foundation/sanitize.h"
#include "foundation/text_convert.h"
#include "support/files.h"

namespace davoravevor::test {
namespace {

std::filesystem::path ProgramDir() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

TEST(AppPath, IsTheProgramsFolderWithoutASideFile) {
  const std::string folder = ProgramDir() / "";
  EXPECT_EQ(GetAppPathA(), folder);
  EXPECT_EQ(ToAnsi(GetAppParentPathW()), ProgramDir().parent_path() / "");
  EXPECT_EQ(GetModuleBaseNameW(nullptr, false), L"foundation_tests");
  EXPECT_EQ(GetAppIniPath(), folder + ".ini") << "this module's name has no extension";
  EXPECT_EQ(ToAnsi(BuildIniPathW(nullptr, IniLocation::kModule)), folder + ".ini");
}

TEST(AppPath, IsRedirectedByTheSideFile) {
  const TempDir dir;
  std::filesystem::create_directory(dir / "lib");
  const std::string longest = std::string(258, 'x') + '/';
  const std::pair<std::string, std::string> cases[] = {
      {"SRC_TYPE=0\nAPPEND=data/", ProgramDir() / ""}, {"SRC_TYPE=1", dir / "lib/"},
      {"SRC_TYPE=1\nAPPEND=../data/", dir / "data/"},  {"SRC_TYPE=2\nAPPEND=./data", dir / "lib/data"},
      {"SRC_TYPE=1\nAPPEND=..", dir.path()},           {"APPEND=" + longest + "\nSRC_TYPE=1", dir / "lib/" + longest},
  };
  for (const auto& [keys, expected] : cases) {
    WriteFile(dir / "lib/AppPath.INI", "[APPPATH]\n" + keys);
    EXPECT_EQ(ResolveAppPath(dir / "lib/"), expected) << keys;
  }
}

TEST(Sanitize, CleansPathsAndFileNames) {
  const struct {
    std::string text, as_path, as_name;
  } cases[] = {
      {"", "", ""},
      {"录像.mp4", "录像.mp4", "录像.mp4"},
      {R"(C:\a\\\b/\c)", R"(C:\a\b/c)", "C;abc"},
      {"//a/b", "/a/b", "ab"},
      {R"(::"*:<>?|)", "::'+;()!-", ";;'+;()!-"},
  };
  for (const auto& [text, as_path, as_name] : cases) {
    std::string path = text;
    std::wstring name = FromAnsi<wchar_t>(text);
    EXPECT_EQ(SanitizePathA(&path), as_path == text);
    EXPECT_EQ(path, as_path);
    EXPECT_EQ(SanitizeFileNameW(&name), as_name == text);
    EXPECT_EQ(ToAnsi(name), as_name);
  }
  wchar_t c = 0x4E00 + ':';
  EXPECT_FALSE(ReplaceInvalidNameCharW(&c));
}

}  // namespace
}  // namespace davoravevor::test
