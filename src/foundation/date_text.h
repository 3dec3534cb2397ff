#pragma once

#include <optional>
#include <string>

#include "davoravevor/davoravevor.h"
#include "foundation/text_string.h"

namespace davoravevor {

// Reads year, month, day and, as far as they are there, hour, minute and second, with anything but digits between
// them. The years 1 to 98 count from 2000. Any month may have 31 days, and the day of the week stays 0.
std::optional<SYSTEMTIME> ParseDateTimeA(std::string_view text);
std::optional<SYSTEMTIME> ParseDateTimeW(std::wstring_view text);

// The same with the day of the week, for which the day must exist.
std::optional<SYSTEMTIME> ParseDateTimeNormalizedA(std::string_view text);
std::optional<SYSTEMTIME> ParseDateTimeNormalizedW(std::wstring_view text);

// YYYY-MM-DD
std::string FormatDateA(const SYSTEMTIME& date);
std::wstring FormatDateW(const SYSTEMTIME& date);
CTextString FormatDateText(const SYSTEMTIME& date);

// YYYY-MM-DD hh:mm:ss
std::string FormatDateTimeA(const SYSTEMTIME& time);
std::wstring FormatDateTimeW(const SYSTEMTIME& time);
CTextString FormatDateTimeText(const SYSTEMTIME& time);

std::string GetNowTextA();
std::wstring GetNowTextW();
CTextString GetNowText();

}  // namespace davoravevor
