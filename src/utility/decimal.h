#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/ascii.h"
#include "foundation/text_convert.h"

namespace davoravevor {

// True for an empty text too.
template <typename Char>
bool IsAllDigits(std::basic_string_view<Char> text) {
  return std::ranges::all_of(text, IsDigitAscii<Char>);
}
inline constexpr auto& IsAllDigitsA = IsAllDigits<char>;
inline constexpr auto& IsAllDigitsW = IsAllDigits<wchar_t>;

// The number at the start of a text: white space, a sign, digits. One that `Int` can't hold gives the nearest that it
// can, and a text without digits gives nothing.
template <std::signed_integral Int, typename Char>
std::optional<Int> ScanDecimal(std::basic_string_view<Char> text) {
  auto c = std::ranges::find_if_not(text, IsSpaceAscii<Char>);
  const bool negative = c != text.end() && *c == '-';
  if (negative || (c != text.end() && *c == '+')) ++c;
  if (c == text.end() || !IsDigitAscii(*c)) return std::nullopt;

  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<Int>::max()) + negative;
  uint64_t magnitude = 0;
  for (; c != text.end() && IsDigitAscii(*c); ++c) {
    const uint64_t digit = *c - '0';
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  return static_cast<Int>(negative ? 0 - magnitude : magnitude);
}

// The same with 0 for a text without digits.
template <std::signed_integral Int, typename Char = char>
Int ReadDecimal(std::type_identity_t<std::basic_string_view<Char>> text) {
  return ScanDecimal<Int>(text).value_or(0);
}

template <typename Char>
std::basic_string<Char> Int64ToString(int64_t value) {
  return FromAnsi<Char>(std::to_string(value));
}
inline constexpr auto& Int64ToStringA = Int64ToString<char>;
inline constexpr auto& Int64ToStringW = Int64ToString<wchar_t>;

}  // namespace davoravevor
