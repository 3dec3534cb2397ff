#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// Conversion between narrow and wide text, whatever the host's locale is. Wide text is UTF-32.
//
// The ANSI code page is UTF-8 too, but a file name may hold bytes that are not. The UTF-8 forms replace those by
// U+FFFD. The ANSI forms carry them through wide text as U+DC80 to U+DCFF, so that a path still names its file.
namespace davoravevor {

// As a length: the text runs up to its terminator.
inline constexpr uint32_t kTerminated = 0xFFFFFFFF;

// These give the units written, the terminator included, or 0 for a null pointer or a text that doesn't fit.
int UnicodeToAnsi(const wchar_t* source, char* destination, int size);
int UnicodeToUtf8(const wchar_t* source, char* destination, int size);
int AnsiToUnicode(const char* source, wchar_t* destination, int size);
int Utf8ToUnicode(const char* source, wchar_t* destination, int size);

// A source that is null or begins with a zero gives an empty text. Later zeros within `length` are kept.
std::wstring AnsiToUnicodeString(const char* source, uint32_t length = kTerminated);
std::wstring Utf8ToUnicodeString(const char* source, uint32_t length = kTerminated);
std::string UnicodeToAnsiString(const wchar_t* source, uint32_t length = kTerminated);
std::string UnicodeToUtf8String(const wchar_t* source, uint32_t length = kTerminated);
// These two change no byte.
std::string AnsiToUtf8String(const char* source, uint32_t length = kTerminated);
std::string Utf8ToAnsiString(const char* source, uint32_t length = kTerminated);

std::wstring AnsiStringToUnicodeString(std::string_view text);
std::wstring Utf8StringToUnicodeString(std::string_view text);
std::string UnicodeStringToAnsiString(std::wstring_view text);
std::string UnicodeStringToUtf8String(std::wstring_view text);
std::string AnsiStringToUtf8String(std::string_view text);
std::string Utf8StringToAnsiString(std::string_view text);

// These copy as much as fits before a terminator, zero the rest, and give the length of the whole text.
int AnsiToUtf8Buffer(const char* source, char* destination, uint32_t size);
int Utf8ToAnsiBuffer(const char* source, char* destination, uint32_t size);

// For the template behind narrow and wide twins.
inline std::string ToAnsi(std::string_view text) {
  return std::string(text);
}

inline std::string ToAnsi(std::wstring_view text) {
  return UnicodeStringToAnsiString(text);
}

template <typename Char>
std::basic_string<Char> FromAnsi(std::string_view text) {
  if constexpr (std::is_same_v<Char, char>) {
    return std::string(text);
  } else {
    return AnsiStringToUnicodeString(text);
  }
}

}  // namespace davoravevor
