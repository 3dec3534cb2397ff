#pragma once

// Percent-encoding. Every text ends at its first NUL, and a null one is empty.

#include <string>
#include <string_view>

namespace davoravevor {

// Letters, digits and "*-._" stay. A space becomes '+', or "%20" in the strict forms.
std::string UrlEncode(std::string_view text);
std::string UrlEncodeStrict(std::string_view text);

// Only upper-case hex digits make an escape; any other '%' stays.
std::string UrlDecode(std::string_view text);

// The escapes of these stand for UTF-8.
std::string AnsiToUtf8UrlEncode(const char* text);
std::string AnsiToUtf8UrlEncodeStrict(const char* text);
std::string UrlDecodeToAnsi(const char* text);
std::string UrlDecodeUtf8ToAnsi(std::string_view text);
std::wstring UnicodeUrlEncode(const wchar_t* text);
std::wstring UnicodeUrlEncodeStrict(const wchar_t* text);
std::wstring UnicodeUrlDecode(const wchar_t* text);

// GBK that is encoded only when UrlDecode could change it.
std::string UnicodeToGbkUrlSafe(const wchar_t* text);
std::string AnsiToGbkUrlSafe(const char* text);

}  // namespace davoravevor
