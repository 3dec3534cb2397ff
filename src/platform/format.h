#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace davoravevor {

// Spells the 64-bit size prefix of "%I64d" and its kin the way this C library expects it.
template <typename Char>
std::basic_string<Char> PortableFormat(std::basic_string_view<Char> format) {
  constexpr std::string_view kFlagsAndWidth = "-+ #0123456789.*";
  constexpr Char kPrefix[] = {'I', '6', '4', 0};

  std::basic_string<Char> result;
  bool in_conversion = false;
  for (size_t i = 0; i < format.size(); ++i) {
    const Char c = format[i];
    if (in_conversion && format.substr(i).starts_with(kPrefix)) {
      result.append(2, 'l');
      i += 2;
      in_conversion = false;
      continue;
    }
    result += c;
    in_conversion =
        in_conversion ? c > 0 && c < 127 && kFlagsAndWidth.find(static_cast<char>(c)) != kFlagsAndWidth.npos : c == '%';
  }
  return result;
}

// vsnprintf into a string, with "%I64d" understood. False, and `out` untouched, for a null or bad format.
bool FormatV(std::string* out, const char* format, va_list arguments);
bool FormatV(std::wstring* out, const wchar_t* format, va_list arguments);

}  // namespace davoravevor
