#include "foundation/config.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/module_path.h"
#include "foundation/settings.h"
#include "support/files.h"

namespace davoravevor::test {
namespace {

TEST(Config, ReadsFilesAsPeopleWriteThem) {
  const TempDir dir;
  const std::string path = dir / "a.ini";
  WriteFile(path,
            "\xEF\xBB\xBF[config]\r\nFirst = 12 ; note\r\n  Indented=-3ms\r\nfirst=99\r\nnonsense\r\nWord=x\r\n"
            "Long = " +
                std::string(400, '1') + " ; note\r\n[Other]\nLast=5");

  EXPECT_EQ(ReadIniInt(path, "CONFIG", "FIRST", 7), 12);
  EXPECT_EQ(ReadIniInt(path, "CONFIG", "Indented", 7), -3);
  EXPECT_EQ(ReadIniInt(path, "CONFIG", "Word", 7), 7);
  EXPECT_EQ(ReadIniInt(path, "CONFIG", "Last", 7), 7);
  EXPECT_EQ(ReadIniInt(path, "Other", "Last", 7), 5);
  EXPECT_EQ(ReadIniString(path, "CONFIG", "Long"), std::string(400, '1')) << "a value is never cut short";
  EXPECT_EQ(ReadIniInt(dir / "missing.ini", "CONFIG", "First", 7), 7);
}

TEST(Config, IsNamedAfterTheLibraryWithoutItsVersion) {
  EXPECT_EQ(ModuleNameOf("/a.b/libx.so.1.0.0", false), "libx.so");
  EXPECT_EQ(ModuleNameOf("/a.b/libx.so.1", true), "libx");
  EXPECT_EQ(ModuleNameOf("/a.b/lib.x.2.so", true), "lib.x.2");
  EXPECT_EQ(ModuleNameOf("/a.b/plain", true), "");
}

TEST(Settings, GainIsLimited) {
  EXPECT_EQ(ClampAudioGain(0.5), 1.0);
  EXPECT_EQ(ClampAudioGain(1.5), 1.5);
  EXPECT_EQ(ClampAudioGain(30), 25.0);
  EXPECT_EQ(ClampAudioGain(NAN), 25.0);
}

}  // namespace
}  // namespace davoravevor::test
