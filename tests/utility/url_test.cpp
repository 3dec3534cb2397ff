#include "utility/url.h"

#include <gtest/gtest.h>

namespace davoravevor::test {
namespace {

using namespace std::string_literals;

TEST(Url, EncodesAllButTheSafeBytes) {
  EXPECT_EQ(UrlEncode("a b/\xC3\xBC\n"), "a+b%2F%C3%BC%0A");
  EXPECT_EQ(UrlEncodeStrict("a b+\0c"s), "a%20b%2B");

  std::string all, kept;
  for (int byte = 1; byte < 256; ++byte) {
    const std::string text(1, static_cast<char>(byte));
    all += text;
    if (UrlEncode(text) == text) kept += text;
  }
  EXPECT_EQ(kept, "*-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(UrlDecode(UrlEncode(all)), all);
}

TEST(Url, DecodesOnlyWholeUpperCaseEscapes) {
  EXPECT_EQ(UrlDecode("%41%2f%4+x%3:%%00%"), "A%2f%4 x%3:%\0%"s);
  EXPECT_EQ(UrlDecode(std::string_view("%41", 2)), "%4");
}

TEST(Url, ConvertsCodePagesOnTheWay) {
  EXPECT_EQ(UnicodeUrlEncode(L"\u4E2D \U0001F600"), L"%E4%B8%AD+%F0%9F%98%80");
  EXPECT_EQ(UnicodeUrlEncodeStrict(L"\u00FC "), L"%C3%BC%20");
  EXPECT_EQ(UnicodeUrlDecode(L"%E4%B8%AD+\u00FC"), L"\u4E2D \u00FC");
  EXPECT_EQ(AnsiToUtf8UrlEncode("\u00FC ") + AnsiToUtf8UrlEncodeStrict(" "), "%C3%BC+%20");
  EXPECT_EQ(UrlDecodeToAnsi("%C3%BC%00x"), "\u00FC");
  EXPECT_EQ(UrlDecodeUtf8ToAnsi("%C3%BC%00x"), "\u00FC\0x"s);
  EXPECT_EQ(UrlDecodeToAnsi(nullptr), "");

  EXPECT_EQ(UnicodeToGbkUrlSafe(L"\u4E2D /"), "\xD6\xD0 /");
  EXPECT_EQ(UnicodeToGbkUrlSafe(L"a+b"), "a%2Bb");
  EXPECT_EQ(AnsiToGbkUrlSafe("\u4E2D%"), "%D6%D0%25");
}

}  // namespace
}  // namespace davoravevor::test
