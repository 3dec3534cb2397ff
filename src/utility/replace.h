#pragma once

// Changes the characters of a text. Only ASCII letters have a case here.

#include <string>
#include <string_view>

#include "foundation/ascii.h"

namespace davoravevor {

template <typename Char>
void ReplaceChar(Char* text, Char from, Char to) {
  for (; *text; ++text) {
    if (*text == from) *text = to;
  }
}
inline constexpr auto& ReplaceCharA = ReplaceChar<char>;
inline constexpr auto& ReplaceCharW = ReplaceChar<wchar_t>;

// From left to right; what was inserted isn't searched again. A null text or an empty `from` changes nothing.
template <typename Char>
std::basic_string<Char> ReplaceAllCopy(std::basic_string_view<Char> text, const Char* from, const Char* to) {
  std::basic_string<Char> result;
  if (from && *from && to) {
    const std::basic_string_view<Char> sought = from;
    for (size_t at; (at = text.find(sought)) != text.npos; text.remove_prefix(at + sought.size())) {
      result.append(text.substr(0, at)).append(to);
    }
  }
  result += text;
  return result;
}
inline constexpr auto& ReplaceAllCopyA = ReplaceAllCopy<char>;
inline constexpr auto& ReplaceAllCopyW = ReplaceAllCopy<wchar_t>;

template <typename Char>
void ReplaceAll(std::basic_string<Char>* text, const Char* from, const Char* to) {
  *text = ReplaceAllCopy<Char>(*text, from, to);
}
inline constexpr auto& ReplaceAllA = ReplaceAll<char>;
inline constexpr auto& ReplaceAllW = ReplaceAll<wchar_t>;

// Up to the terminator.
template <typename Char, Char (*Convert)(Char)>
void ConvertText(Char* text) {
  for (; *text; ++text) *text = Convert(*text);
}
inline constexpr auto& MakeUpperA = ConvertText<char, ToUpperAscii>;
inline constexpr auto& MakeUpperW = ConvertText<wchar_t, ToUpperAscii>;
inline constexpr auto& MakeLowerA = ConvertText<char, ToLowerAscii>;
inline constexpr auto& MakeLowerW = ConvertText<wchar_t, ToLowerAscii>;

// Over the whole length, past any NUL.
template <typename Char, Char (*Convert)(Char)>
void ConvertString(std::basic_string<Char>* text) {
  for (Char& c : *text) c = Convert(c);
}
inline constexpr auto& StringMakeUpperA = ConvertString<char, ToUpperAscii>;
inline constexpr auto& StringMakeUpperW = ConvertString<wchar_t, ToUpperAscii>;
inline constexpr auto& StringMakeLowerA = ConvertString<char, ToLowerAscii>;
inline constexpr auto& StringMakeLowerW = ConvertString<wchar_t, ToLowerAscii>;

}  // namespace davoravevor
