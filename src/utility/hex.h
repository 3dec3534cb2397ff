#pragma once

// Hexadecimal text. It is written in upper case and read in either.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"

namespace davoravevor {

// A character that is no hex digit counts as 0, here and below.
uint8_t HexDigitValue(char digit);
uint8_t HexPairValue(const char* pair);

// An odd character at the end is ignored.
std::vector<uint8_t> HexStringToBytes(std::string_view hex);
std::string HexStringToBytesA(std::string_view hex);

std::string BytesToHexA(Bytes bytes);

// The separator follows every byte, the last too. Null stands for an empty text.
std::string BytesToHexStringA(Bytes bytes, const char* prefix, const char* separator);
std::wstring BytesToHexStringW(Bytes bytes, const wchar_t* prefix, const wchar_t* separator);

// Without leading zeros; a negative value as its two's complement.
std::string Int64ToHexStringA(int64_t value);
std::wstring Int64ToHexStringW(int64_t value);

}  // namespace davoravevor
