#pragma once

#include <algorithm>
#include <string_view>

// Classes and case that don't depend on the host's locale, and leave the bytes of other UTF-8 characters alone.
namespace davoravevor {

template <typename Char>
constexpr bool IsDigitAscii(Char c) {
  return c >= '0' && c <= '9';
}

template <typename Char>
constexpr bool IsSpaceAscii(Char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

template <typename Char>
constexpr Char ToLowerAscii(Char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename Char>
constexpr Char ToUpperAscii(Char c) {
  return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, ToLowerAscii<char>, ToLowerAscii<char>);
}

}  // namespace davoravevor
