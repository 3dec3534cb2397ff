#pragma once

#include <cstdint>
#include <memory>

namespace davoravevor {

// Conversions into a new terminated array. They give its size, or 0 and no array for a null pointer.
int Utf8ToWide(const char* source, std::unique_ptr<wchar_t[]>* out);
int AnsiToWide(const char* source, std::unique_ptr<wchar_t[]>* out);
int WideToAnsi(const wchar_t* source, std::unique_ptr<char[]>* out);
int WideToUtf8(const wchar_t* source, std::unique_ptr<char[]>* out);
int Utf8ToAnsi(const char* source, std::unique_ptr<char[]>* out);
int AnsiToUtf8(const char* source, std::unique_ptr<char[]>* out);

// Whether the file begins with the UTF-8 byte order mark.
bool IsUtf8BomFile(const char* path);
bool IsUtf8BomFileW(const wchar_t* path);

// 0xFF for what is no hex digit.
uint8_t HexCharToNibble(char c);
// The low eight bits of 16 times the first nibble plus the second.
uint8_t HexPairToByte(const char* pair);

}  // namespace davoravevor
