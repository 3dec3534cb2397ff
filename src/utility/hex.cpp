#include "utility/hex.h"

#include <charconv>

#include "foundation/text_convert.h"
#include "foundation/text_extras.h"
#include "utility/replace.h"

namespace davoravevor {
namespace {

template <typename Char>
std::basic_string<Char> BytesToHexString(Bytes bytes, const Char* prefix, const Char* separator) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  using View = std::basic_string_view<Char>;
  const View after = separator ? View(separator) : View();
  std::basic_string<Char> text(prefix ? View(prefix) : View());
  text.reserve(text.size() + bytes.size() * (2 + after.size()));
  for (const uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
    text += after;
  }
  return text;
}

}  // namespace

uint8_t HexDigitValue(char digit) {
  const uint8_t value = HexCharToNibble(digit);
  return value < 16 ? value : 0;
}

uint8_t HexPairValue(const char* pair) {
  return HexDigitValue(pair[0]) * 16 + HexDigitValue(pair[1]);
}

std::vector<uint8_t> HexStringToBytes(std::string_view hex) {
  std::vector<uint8_t> bytes(hex.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = HexPairValue(&hex[2 * i]);
  return bytes;
}

std::string HexStringToBytesA(std::string_view hex) {
  const std::vector<uint8_t> bytes = HexStringToBytes(hex);
  return {bytes.begin(), bytes.end()};
}

std::string BytesToHexA(Bytes bytes) {
  return BytesToHexStringA(bytes, nullptr, nullptr);
}

std::string BytesToHexStringA(Bytes bytes, const char* prefix, const char* separator) {
  return BytesToHexString(bytes, prefix, separator);
}

std::wstring BytesToHexStringW(Bytes bytes, const wchar_t* prefix, const wchar_t* separator) {
  return BytesToHexString(bytes, prefix, separator);
}

std::string Int64ToHexStringA(int64_t value) {
  char digits[16];
  std::string text(digits, std::to_chars(digits, std::end(digits), static_cast<uint64_t>(value), 16).ptr);
  StringMakeUpperA(&text);
  return text;
}

std::wstring Int64ToHexStringW(int64_t value) {
  return FromAnsi<wchar_t>(Int64ToHexStringA(value));
}

}  // namespace davoravevor
