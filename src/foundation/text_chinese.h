#pragma once

#include "foundation/text_convert.h"

// Conversion to the code pages GBK and Big5, with arguments and results as in text_convert.h. A character that the
// code page lacks becomes '?'.
namespace davoravevor {

int UnicodeToGbk(const wchar_t* source, char* destination, int size);
int UnicodeToBig5(const wchar_t* source, char* destination, int size);

std::string UnicodeToGbkString(const wchar_t* source, uint32_t length = kTerminated);
std::string Utf8ToGbkString(const char* source, uint32_t length = kTerminated);
std::string UnicodeStringToGbkString(std::wstring_view text);
std::string Utf8StringToGbkString(std::string_view text);

}  // namespace davoravevor
