/*
 * Percent-encodes and decodes byte strings, and pairs that with conversions between wide text,
 * ANSI, UTF-8 and GBK. Both encoders share Encode and differ in what a space becomes. The wrappers
 * convert the character set before they encode and after they decode, since an escape stands for a
 * byte and not for a character.
 */
#include "utility/url.h"

#include "foundation/ascii.h"
#include "foundation/text_chinese.h"
#include "foundation/text_convert.h"
#include "utility/hex.h"

namespace davoravevor {
namespace {

bool IsUrlSafe(char c) {
  const char lower = ToLowerAscii(c);
  return (lower >= 'a' && lower <= 'z') || IsDigitAscii(c) || c == '*' || c == '-' || c == '.' || c == '_';
}

bool IsEscapeDigit(char c) {
  return IsDigitAscii(c) || (c >= 'A' && c <= 'F');
}

std::string Encode(std::string_view text, std::string_view space) {
  std::string result;
  result.reserve(text.size());
  // Without a NUL, find gives npos and substr keeps the whole text.
  for (const char c : text.substr(0, text.find('\0'))) {
    if (IsUrlSafe(c)) {
      result += c;
    } else if (c == ' ') {
      result += space;
    } else {
      result += BytesToHexStringA(BytesOf(c), "%", nullptr);
    }
  }
  return result;
}

}  // namespace

std::string UrlEncode(std::string_view text) {
  return Encode(text, "+");
}

std::string UrlEncodeStrict(std::string_view text) {
  return Encode(text, "%20");
}

std::string UrlDecode(std::string_view text) {
  std::string result;
  for (size_t i = 0; i < text.size() && text[i]; ++i) {
    // Both digits must lie inside the text, so "%41%4" gives "A%4", and "%2f" stays as it is.
    if (text[i] == '%' && i + 2 < text.size() && IsEscapeDigit(text[i + 1]) && IsEscapeDigit(text[i + 2])) {
      result += static_cast<char>(HexPairValue(&text[i + 1]));
      i += 2;
    } else {
      result += text[i] == '+' ? ' ' : text[i];
    }
  }
  return result;
}

std::string AnsiToUtf8UrlEncode(const char* text) {
  return UrlEncode(AnsiToUtf8String(text));
}

std::string AnsiToUtf8UrlEncodeStrict(const char* text) {
  return UrlEncodeStrict(AnsiToUtf8String(text));
}

std::string UrlDecodeToAnsi(const char* text) {
  // A decoded "%00" puts a NUL into the string, and c_str() makes the text end there.
  return Utf8ToAnsiString(UrlDecode(text ? text : "").c_str());
}

std::string UrlDecodeUtf8ToAnsi(std::string_view text) {
  return Utf8StringToAnsiString(UrlDecode(text));
}

std::wstring UnicodeUrlEncode(const wchar_t* text) {
  return Utf8ToUnicodeString(UrlEncode(UnicodeToUtf8String(text)).c_str());
}

std::wstring UnicodeUrlEncodeStrict(const wchar_t* text) {
  return Utf8ToUnicodeString(UrlEncodeStrict(UnicodeToUtf8String(text)).c_str());
}

std::wstring UnicodeUrlDecode(const wchar_t* text) {
  return Utf8ToUnicodeString(UrlDecode(UnicodeToUtf8String(text)).c_str());
}

std::string UnicodeToGbkUrlSafe(const wchar_t* text) {
  const std::string gbk = UnicodeToGbkString(text);
  // UrlDecode replaces nothing but '+' and escapes, so text without '+' and '%' goes out raw,
  // spaces included. Otherwise the whole text is encoded.
  return gbk.find_first_of("+%") == gbk.npos ? gbk : UrlEncode(gbk);
}

std::string AnsiToGbkUrlSafe(const char* text) {
  return UnicodeToGbkUrlSafe(AnsiToUnicodeString(text).c_str());
}

}  // namespace davoravevor
