#include "foundation/text_convert.h"

#include <algorithm>
#include <bit>

namespace davoravevor {
namespace {

static_assert(sizeof(wchar_t) == 4, "a wide character holds any code point");

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kCarriedByte = 0xDC00;  // plus the byte

enum class StrayBytes { kReplace, kCarry };

bool IsScalarValue(char32_t c) {
  return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

// The length of the UTF-8 sequence that `text` begins with, or 0 when that is not well formed.
size_t DecodeOne(std::string_view text, char32_t* c) {
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};  // anything less has a shorter form
  const auto lead = static_cast<uint8_t>(text[0]);
  *c = lead;
  if (lead < 0x80) return 1;

  const size_t length = std::countl_one(lead);
  if (length < 2 || length > 4 || length > text.size()) return 0;
  *c &= 0x7F >> length;
  for (const char next : text.substr(1, length - 1)) {
    if ((next & 0xC0) != 0x80) return 0;
    *c = *c << 6 | (next & 0x3F);
  }
  return *c >= kLeast[length] && IsScalarValue(*c) ? length : 0;
}

template <typename Put>
void Convert(std::string_view text, StrayBytes stray, Put put) {
  while (!text.empty()) {
    char32_t c;
    const size_t length = DecodeOne(text, &c);
    if (length == 0) c = stray == StrayBytes::kCarry ? kCarriedByte + static_cast<uint8_t>(text[0]) : kReplacement;
    put(c);
    text.remove_prefix(std::max<size_t>(length, 1));
  }
}

template <typename Put>
void Convert(std::wstring_view text, StrayBytes stray, Put put) {
  for (char32_t c : text) {
    if (c < 0x80 || (stray == StrayBytes::kCarry && c >= kCarriedByte + 0x80 && c <= kCarriedByte + 0xFF)) {
      put(c & 0xFF);
      continue;
    }
    if (!IsScalarValue(c)) c = kReplacement;
    int following = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    put((0xFF80 >> following & 0xFF) | c >> 6 * following);
    while (following-- > 0) put(0x80 | (c >> 6 * following & 0x3F));
  }
}

template <typename From>
std::basic_string_view<From> ViewOf(const From* source, size_t length) {
  if (!source || length == 0 || *source == 0) return {};
  return length == kTerminated ? std::basic_string_view(source) : std::basic_string_view(source, length);
}

template <typename From>
size_t Measure(std::basic_string_view<From> text, StrayBytes stray) {
  size_t length = 0;
  Convert(text, stray, [&](char32_t) { ++length; });
  return length;
}

template <typename From, typename To>
void Store(std::basic_string_view<From> text, StrayBytes stray, To* out) {
  Convert(text, stray, [&](char32_t unit) { *out++ = static_cast<To>(unit); });
}

template <typename From, typename To>
int ToBuffer(const From* source, StrayBytes stray, To* destination, int size) {
  if (!source || !destination || size <= 0) return 0;
  const std::basic_string_view text(source);
  const size_t length = Measure(text, stray);
  if (length >= static_cast<size_t>(size)) return 0;
  Store(text, stray, destination);
  destination[length] = 0;
  return static_cast<int>(length + 1);
}

template <typename To, typename From>
std::basic_string<To> ToString(const From* source, size_t length, StrayBytes stray) {
  const auto text = ViewOf(source, length);
  std::basic_string<To> result(Measure(text, stray), 0);
  Store(text, stray, result.data());
  return result;
}

}  // namespace

int UnicodeToAnsi(const wchar_t* source, char* destination, int size) {
  return ToBuffer(source, StrayBytes::kCarry, destination, size);
}

int UnicodeToUtf8(const wchar_t* source, char* destination, int size) {
  return ToBuffer(source, StrayBytes::kReplace, destination, size);
}

int AnsiToUnicode(const char* source, wchar_t* destination, int size) {
  return ToBuffer(source, StrayBytes::kCarry, destination, size);
}

int Utf8ToUnicode(const char* source, wchar_t* destination, int size) {
  return ToBuffer(source, StrayBytes::kReplace, destination, size);
}

std::wstring AnsiToUnicodeString(const char* source, uint32_t length) {
  return ToString<wchar_t>(source, length, StrayBytes::kCarry);
}

std::wstring Utf8ToUnicodeString(const char* source, uint32_t length) {
  return ToString<wchar_t>(source, length, StrayBytes::kReplace);
}

std::string UnicodeToAnsiString(const wchar_t* source, uint32_t length) {
  return ToString<char>(source, length, StrayBytes::kCarry);
}

std::string UnicodeToUtf8String(const wchar_t* source, uint32_t length) {
  return ToString<char>(source, length, StrayBytes::kReplace);
}

std::string AnsiToUtf8String(const char* source, uint32_t length) {
  return std::string(ViewOf(source, length));
}

std::string Utf8ToAnsiString(const char* source, uint32_t length) {
  return AnsiToUtf8String(source, length);
}

std::wstring AnsiStringToUnicodeString(std::string_view text) {
  return ToString<wchar_t>(text.data(), text.size(), StrayBytes::kCarry);
}

std::wstring Utf8StringToUnicodeString(std::string_view text) {
  return ToString<wchar_t>(text.data(), text.size(), StrayBytes::kReplace);
}

std::string UnicodeStringToAnsiString(std::wstring_view text) {
  return ToString<char>(text.data(), text.size(), StrayBytes::kCarry);
}

std::string UnicodeStringToUtf8String(std::wstring_view text) {
  return ToString<char>(text.data(), text.size(), StrayBytes::kReplace);
}

std::string AnsiStringToUtf8String(std::string_view text) {
  return std::string(ViewOf(text.data(), text.size()));
}

std::string Utf8StringToAnsiString(std::string_view text) {
  return AnsiStringToUtf8String(text);
}

int AnsiToUtf8Buffer(const char* source, char* destination, uint32_t size) {
  if (!source || !destination || size == 0) return 0;
  const std::string_view text(source);
  std::fill(destination + text.copy(destination, size - 1), destination + size, '\0');
  return static_cast<int>(text.size());
}

int Utf8ToAnsiBuffer(const char* source, char* destination, uint32_t size) {
  return AnsiToUtf8Buffer(source, destination, size);
}

}  // namespace davoravevor
