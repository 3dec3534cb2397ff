#pragma once

#include <algorithm>
#include <string_view>

// Letter case that doesn't depend on the host's locale, and leaves the bytes of other UTF-8 characters alone.
namespace davoravevor {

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
