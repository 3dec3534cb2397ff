#include "foundation/text_string.h"

#include <fcntl.h>
#include <gmock/gmock.h>

#include "foundation/text_convert.h"
#include "support/files.h"

namespace davoravevor {

void PrintTo(const CTextString& text, std::ostream* out) {
  *out << testing::PrintToString(text.GetStdString());
}

namespace test {
namespace {

using namespace std::string_literals;

constexpr const char* kNull = nullptr;

template <typename Edit, typename... Args>
CTextString After(CTextString text, Edit edit, Args... args) {
  (text.*edit)(args...);
  return text;
}

TEST(TextString, FormatsNumbersAndItself) {
  EXPECT_EQ(CTextString::FromUInt64(UINT64_MAX), "18446744073709551615");
  EXPECT_EQ(CTextString::FromInt64(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(CTextString::FromUInt(255, "%04X"), "00FF");
  EXPECT_EQ(CTextString::FromDouble(100), "100.0");
  EXPECT_EQ(CTextString::FromDouble(-0.25), "-0.25");
  EXPECT_EQ(CTextString::FromDouble(100, "%.0f"), "100");
  EXPECT_EQ(CTextString::FromDouble(1.5e10, "%.1e"), "1.5e+10");

  CTextString text = "ab";
  EXPECT_EQ(text.Format("%s-%s", text.GetBuffer(0), text.GetBuffer(0)), 5);
  EXPECT_EQ(text.Format(nullptr), -1);
  EXPECT_EQ(text, "ab-ab");
}

TEST(TextString, ChecksPositions) {
  CTextString text = "abc";
  EXPECT_THAT([&] { text.GetAt(3); }, testing::ThrowsMessage<std::out_of_range>("invalid string position"));
  EXPECT_THROW(text.SetAt(-1, 'x'), std::out_of_range);
  EXPECT_THROW(text.Insert(4, "x"), std::out_of_range);
  EXPECT_THROW(text.Delete(-1, 1), std::out_of_range);
  EXPECT_EQ(text.Insert(3, 'd'), 4u);
  EXPECT_EQ(text.Insert(9, kNull), 4u);
  EXPECT_EQ(text.Delete(4, 1), 4u);
  EXPECT_EQ(text.Delete(0, 1), 3u);
  EXPECT_EQ(text.Delete(2, -1), 2u);
  text.GetBuffer(-1);
  text.GetBuffer(4);
  EXPECT_EQ(text, "bc\0\0"s);
}

TEST(TextString, FindsAndCutsPieces) {
  const CTextString text = "abcab";
  EXPECT_EQ(text.FindCharFrom('a', 1), 3);
  EXPECT_EQ(text.FindStrFrom("", 5), 5);
  EXPECT_EQ(text.FindOneOf("xc"), 2);
  EXPECT_EQ(text.ReverseFind('b'), 4);
  EXPECT_THAT((std::array{text.FindCharFrom('a', -1), text.FindStr(kNull), text.FindStrFrom("", 6), text.FindOneOf(""),
                          text.FindOneOf(kNull)}),
              testing::Each(-1));

  EXPECT_EQ(text.MidCount(-2, 3), "abc");
  EXPECT_EQ(text.Right(3), "cab");
  EXPECT_THAT((std::array{text.Left(9), text.Right(9), text.Mid(-1)}), testing::Each(text));
  EXPECT_THAT((std::array{text.Left(-1), text.Right(-1), text.Mid(9), text.MidCount(1, 0)}), testing::Each(""s));
}

TEST(TextString, ReplacesAndTrims) {
  using T = CTextString;
  EXPECT_EQ(After("ab-ab.", &T::Replace, "ab", "abab"), "abab-abab.");
  EXPECT_EQ(After("aaa", &T::Replace, "aa", ""), "a");
  EXPECT_EQ(After("ab", &T::Replace, "", "x"), "ab");
  EXPECT_EQ(After("ab", &T::Replace, "a", kNull), "ab");
  EXPECT_EQ(After("  a ", &T::TrimLeft), "a ");
  EXPECT_EQ(After("  ", &T::TrimLeft), "  ");
  EXPECT_EQ(After("  ", &T::TrimRight), "  ");
  EXPECT_EQ(After("a\0\0"s, &T::TrimRightNul), "a");
  EXPECT_EQ(After("a-----", &T::TrimRightStr, "--"), "a-");
  EXPECT_EQ(After("-----a", &T::TrimLeftStr, "--"), "-a");
  EXPECT_EQ(After("a", &T::TrimLeftStr, ""), "a");
  EXPECT_EQ(After("a", &T::TrimRightStr, kNull), "a");
  EXPECT_EQ(After("aZé", &T::MakeUpper), "AZé");
}

TEST(TextString, JoinsAndMoves) {
  CTextString list;
  for (const char* item : {"", "a", kNull, "b"}) list.AppendWithSeparator(item, ", ");
  EXPECT_EQ('<' + ("x"s + list) + kNull + "y"s + '>', "<xa, by>");

  CTextString& same = list;
  list = std::move(same);
  const CTextString taken = std::move(list);
  EXPECT_EQ(taken, "a, b");
  EXPECT_TRUE(list.IsEmpty());
}

TEST(TextString, ComparesBytes) {
  const CTextString text = "abc";
  EXPECT_TRUE("ab" < text && text < "abd"s && "é"s > text && text != "abc\0"s);
  EXPECT_TRUE(text > kNull && kNull == CTextString());
  EXPECT_EQ(text.CompareNoCase("ABC"), 0);
  EXPECT_GT(text.CompareNoCase("ABB"s), 0);
  EXPECT_EQ(text.CompareNoCase("ab"), -1);
  EXPECT_EQ(text.CompareNoCase("abcd"), -1);
}

TEST(TextString, LoadsOnlyWhatAFileHolds) {
  const TempDir dir;
  const std::string path = dir / "文";
  WriteFile(path, "ab\0de"s);
  CTextString text;
  EXPECT_EQ(text.LoadFromFileW(FromAnsi<wchar_t>(path).c_str(), 0), 5u);
  EXPECT_EQ(text.LoadFromFileA(path.c_str(), 1, 3), 3u);
  EXPECT_EQ(text, "b\0d"s);
  EXPECT_EQ(text.LoadFromFileA(dir.path().c_str(), 0), 0u);
  EXPECT_EQ(text.LoadFromFile(std::fopen(path.c_str(), "ab"), 0), 0u) << "a file that can't be read";

  std::FILE* const file = std::fopen(path.c_str(), "rb");
  const int descriptor = fileno(file);
  EXPECT_EQ(text.LoadFromFile(file, 5, 0), 0u);
  EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);
}

}  // namespace
}  // namespace test
}  // namespace davoravevor
