#include <gmock/gmock.h>

#include "utility/decimal.h"
#include "utility/replace.h"
#include "utility/split.h"

namespace davoravevor::test {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;

TEST(Split, AppendsAndOnlyTheNarrowFormKeepsAnEmptyLastPiece) {
  std::vector<std::string> narrow;
  SplitStringA("a,, b,", ',', &narrow);
  SplitStringA("", ',', &narrow);
  EXPECT_THAT(narrow, ElementsAre("a", "", " b", "", ""));

  std::vector<std::wstring> wide;
  SplitStringW(L"a,,b,,", ',', &wide);
  SplitStringW(L"", ',', &wide);
  SplitStringW(L"c", ',', &wide);
  EXPECT_THAT(wide, ElementsAre(L"a", L"", L"b", L"", L"c"));
}

TEST(Split, SlotsAreNeverOverrun) {
  char slots[3][64] = {"1", "2", "3"};
  SplitToSlotsA("x", ';', {});
  SplitToSlotsA("ab;cd;ef", ';', std::span(slots, 2));
  EXPECT_THAT(std::vector<std::string>(slots, slots + 3), ElementsAre("ab", "cd", "3"));

  wchar_t wide[3][64] = {L"1", L"2", L"3"};
  SplitToSlotsW(std::wstring(100, 'w') + L";", ';', wide);
  EXPECT_THAT(std::vector<std::wstring>(wide, wide + 3), ElementsAre(std::wstring(63, 'w'), L"", L"3"));
}

TEST(Split, FixedWidthFieldsStopWithTheText) {
  char a[3], b[4], c[2] = "?";
  EXPECT_EQ(SplitFixedWidthFields2("ABCDEF", a, b), "F");
  EXPECT_EQ(a + "|"s + b, "AB|CDE");
  EXPECT_EQ(SplitFixedWidthFields3("xyz", a, b, c), "");
  EXPECT_EQ(a + "|"s + b + "|" + c, "xy|z|?");
  EXPECT_EQ(SplitFixedWidthFields("all", {}), "all");
  EXPECT_EQ(SplitFixedWidthFields2("123", {}, a), "3") << "a field without room takes nothing";
}

TEST(Split, PiecesEndAtTheirLengthOrTheirTerminator) {
  const char unterminated[] = {'x', 'y'};
  EXPECT_EQ(ConcatPieces3({"whole"}, {"none", 0}, {unterminated, 2}), "wholexy");
  EXPECT_EQ(ConcatPieces2({"ab", 100}, {"cde", 1}), "abc");
}

TEST(Replace, NeverSearchesWhatItInserted) {
  const struct {
    const char *text, *from, *to, *expected;
  } cases[] = {
      {"aaa", "a", "aa", "aaaaaa"}, {"xabyab", "ab", "", "xy"},   {"aaa", "aa", "b", "ba"},
      {"banAna", "a", "", "bnAn"},  {"aabb", "ab", "", "ab"},     {"abc", "", "x", "abc"},
      {"abc", nullptr, "x", "abc"}, {"abc", "a", nullptr, "abc"},
  };
  for (const auto& [text, from, to, expected] : cases) EXPECT_EQ(ReplaceAllCopyA(text, from, to), expected) << text;

  std::wstring object = L"a\0a"s;
  ReplaceAllW(&object, L"a", L"b");
  EXPECT_EQ(object, L"b\0b"s);

  char text[] = "a-b\0-";
  ReplaceCharA(text, '\0', 'x');
  ReplaceCharA(text, '-', '+');
  EXPECT_EQ(std::string(text, 5), "a+b\0-"s);
}

TEST(Replace, CaseAndDigitsAreAsciiOnly) {
  wchar_t wide[] = L"`az{\u00e9\u0161";
  MakeUpperW(wide);
  EXPECT_STREQ(wide, L"`AZ{\u00e9\u0161");
  std::string object = "@AZ[\0\xC3Q"s;
  MakeLowerA(object.data());
  EXPECT_EQ(object, "@az[\0\xC3Q"s);
  StringMakeLowerA(&object);
  EXPECT_EQ(object, "@az[\0\xC3q"s);

  EXPECT_TRUE(IsAllDigitsA("") && IsAllDigitsW(L"0189"));
  EXPECT_FALSE(IsAllDigitsA("-1") || IsAllDigitsW(L"1\u0663"));
}

}  // namespace
}  // namespace davoravevor::test
