#include "foundation/text_convert.h"

#include <gtest/gtest.h>

#include "foundation/chinese_script.h"
#include "foundation/text_chinese.h"
#include "foundation/text_extras.h"
#include "support/files.h"
#include "support/process.h"

namespace davoravevor::test {
namespace {

using namespace std::string_literals;

// A test program never sets a locale, so all of this runs in "C".
TEST(TextConvert, AgreesWithIconvOnEveryCharacter) {
  std::wstring wide;
  for (wchar_t c = 1; c <= 0x10FFFF; c = c == 0xD7FF ? 0xE000 : c + 1) wide += c;
  const TempDir dir;
  WriteFile(dir / "wide", std::string_view(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t)));
  const std::string utf8 = OutputOf({"iconv", "-f", "UTF-32LE", "-t", "UTF-8", dir / "wide"});

  EXPECT_TRUE(UnicodeStringToUtf8String(wide) == utf8);
  EXPECT_TRUE(UnicodeToAnsiString(wide.c_str()) == utf8);
  EXPECT_TRUE(Utf8StringToUnicodeString(utf8) == wide);
  EXPECT_TRUE(AnsiToUnicodeString(utf8.c_str()) == wide);
}

TEST(TextConvert, ReplacesStrayBytesInUtf8AndKeepsThemInFileNames) {
  // A lone follower, cut short, an overlong '/', a surrogate, beyond the last code point, and GBK.
  for (const std::string stray : {"\x80", "\xE4\xB8", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xD6\xD0"}) {
    for (const auto& [tail, wide_tail] : {std::pair{"", L""}, {"z", L"z"}}) {
      const std::string text = "a" + stray + tail;
      EXPECT_EQ(Utf8StringToUnicodeString(text), L"a" + std::wstring(stray.size(), 0xFFFD) + wide_tail);
      EXPECT_EQ(UnicodeStringToAnsiString(AnsiStringToUnicodeString(text)), text);
      EXPECT_EQ(AnsiStringToUtf8String(text), text);
    }
  }
  EXPECT_EQ(UnicodeStringToUtf8String(std::wstring{0xDC80, 0x110000, -1}), "\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(UnicodeStringToAnsiString(std::wstring{0xDC00 + '/'}), "\uFFFD") << "no separator can be smuggled in";
}

TEST(TextConvert, HonoursLengthsAndNullPointers) {
  EXPECT_EQ(AnsiToUtf8String("abc", 2), "ab");
  EXPECT_EQ(Utf8ToUnicodeString("a\0b", 3), L"a\0b"s);
  EXPECT_EQ(UnicodeToUtf8String(L"\0b", 2), "");
  EXPECT_EQ(UnicodeToAnsiString(nullptr, 5), "");
  EXPECT_EQ(UnicodeToGbkString(nullptr), "");
  EXPECT_EQ(UnicodeToGbkString(L"abc", 2), "ab");
}

TEST(TextConvert, FillsABufferWhollyOrNotAtAll) {
  char narrow[5] = "....";
  EXPECT_EQ(UnicodeToAnsi(L"ab中", narrow, 5), 0);
  EXPECT_EQ(UnicodeToUtf8(L"", narrow, -1), 0);
  EXPECT_EQ(UnicodeToUtf8(nullptr, narrow, 5), 0);
  EXPECT_STREQ(narrow, "....");
  EXPECT_EQ(UnicodeToUtf8(L"a中", narrow, 5), 5);
  EXPECT_STREQ(narrow, "a中");

  wchar_t wide[3];
  EXPECT_EQ(Utf8ToUnicode("a中b", wide, 3), 0);
  EXPECT_EQ(AnsiToUnicode("a中", wide, 3), 3);
  EXPECT_STREQ(wide, L"a中");
}

TEST(TextConvert, CutsOnlyWhereItTellsTheWholeLength) {
  char buffer[4] = {'.', '.', '.', '.'};
  EXPECT_EQ(AnsiToUtf8Buffer("abcdef", buffer, 4), 6);
  EXPECT_EQ(std::string(buffer, 4), "abc\0"s);
  EXPECT_EQ(Utf8ToAnsiBuffer("x", buffer, 4), 1);
  EXPECT_EQ(std::string(buffer, 4), "x\0\0\0"s);
  EXPECT_EQ(AnsiToUtf8Buffer("x", buffer, 0), 0);
}

TEST(TextConvert, AllocatesTerminatedArrays) {
  std::unique_ptr<wchar_t[]> wide;
  std::unique_ptr<char[]> narrow;
  EXPECT_EQ(AnsiToUtf8(nullptr, &narrow), 0);
  EXPECT_EQ(narrow, nullptr);
  EXPECT_EQ(Utf8ToWide("a中", &wide), 3);
  EXPECT_EQ(WideToAnsi(wide.get(), &narrow), 5);
  EXPECT_STREQ(narrow.get(), "a中");
  EXPECT_EQ(Utf8ToAnsi("", &narrow), 1);
}

TEST(TextConvert, WritesChineseCodePages) {
  EXPECT_EQ(Utf8ToGbkString("a中😀文"), "a\xD6\xD0?\xCE\xC4");
  char buffer[5];
  EXPECT_EQ(UnicodeToGbk(L"中文", buffer, 4), 0);
  EXPECT_EQ(UnicodeToBig5(L"中文", buffer, 5), 5);
  EXPECT_STREQ(buffer, "\xA4\xA4\xA4\xE5");
}

TEST(TextConvert, ChangesTheChineseScript) {
  char buffer[8] = ".......";
  EXPECT_EQ(Utf8ToGbkSimplified("漢語", buffer, 2), 4);
  EXPECT_STREQ(buffer, "\xBA\xBA.....");
  EXPECT_EQ(Utf8ToGbkSimplified("漢語\xE4", buffer, 8), 5);
  EXPECT_STREQ(buffer, "\xBA\xBA\xD3\xEF?..");
  EXPECT_EQ(Utf8ToBig5Traditional("汉语为", buffer, 8), 7);
  EXPECT_STREQ(buffer, "\xBA\x7E\xBB\x79\xAC\xB0");
}

TEST(TextConvert, FindsAByteOrderMark) {
  const TempDir dir;
  WriteFile(dir / "中", "\xEF\xBB\xBF");
  WriteFile(dir / "short", "\xEF\xBB");
  EXPECT_TRUE(IsUtf8BomFileW(FromAnsi<wchar_t>(dir / "中").c_str()));
  for (const char* name : {"short", "missing", "."}) EXPECT_FALSE(IsUtf8BomFile((dir / name).c_str())) << name;
}

TEST(TextConvert, ReadsHexPairs) {
  EXPECT_EQ(HexPairToByte("7f"), 0x7F);
  EXPECT_EQ(HexPairToByte("A0"), 0xA0);
  EXPECT_EQ(HexPairToByte("G1"), 0xF1);
  EXPECT_EQ(HexCharToNibble('\0'), 0xFF);
}

}  // namespace
}  // namespace davoravevor::test
