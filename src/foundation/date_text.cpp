#include "foundation/date_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "foundation/calendar.h"
#include "foundation/local_time.h"
#include "foundation/text_convert.h"

namespace davoravevor {
namespace {

std::string_view From(std::string_view text, size_t position) {
  return text.substr(std::min(position, text.size()));
}

}  // namespace

std::optional<SYSTEMTIME> ParseDateTimeA(std::string_view text) {
  constexpr uint16_t kLastShortYear = 98;
  text = From(text, text.find_first_not_of(" \t\n\v\f\r"));
  if (text.starts_with('+')) text.remove_prefix(1);

  SYSTEMTIME time{};
  for (uint16_t* field : {&time.wYear, &time.wMonth, &time.wDay, &time.wHour, &time.wMinute, &time.wSecond}) {
    if (text.empty()) break;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *field);
    if (error != std::errc()) return std::nullopt;
    text = From(text, text.find_first_of("0123456789", end - text.data()));
  }
  if (time.wYear == 0 || time.wMonth < 1 || time.wMonth > 12 || time.wDay < 1 || time.wDay > 31 || time.wHour > 23 ||
      time.wMinute > 59 || time.wSecond > 59) {
    return std::nullopt;
  }
  if (time.wYear <= kLastShortYear) time.wYear += 2000;
  return time;
}

std::optional<SYSTEMTIME> ParseDateTimeW(std::wstring_view text) {
  return ParseDateTimeA(ToAnsi(text));
}

std::optional<SYSTEMTIME> ParseDateTimeNormalizedA(std::string_view text) {
  const auto time = ParseDateTimeA(text);
  if (!time || time->wDay > DaysInMonth(time->wYear, time->wMonth)) return std::nullopt;
  return AddDaysToDateNormalized(*time, 0);
}

std::optional<SYSTEMTIME> ParseDateTimeNormalizedW(std::wstring_view text) {
  return ParseDateTimeNormalizedA(ToAnsi(text));
}

std::string FormatDateA(const SYSTEMTIME& date) {
  const std::string text = FormatDateTimeA(date);
  return text.substr(0, text.find(' '));
}

std::wstring FormatDateW(const SYSTEMTIME& date) {
  return FromAnsi<wchar_t>(FormatDateA(date));
}

CTextString FormatDateText(const SYSTEMTIME& date) {
  return FormatDateA(date);
}

std::string FormatDateTimeA(const SYSTEMTIME& time) {
  char text[sizeof "YYYY-MM-DD hh:mm:ss"];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", time.wYear % 10000u, time.wMonth % 100u,
                time.wDay % 100u, time.wHour % 100u, time.wMinute % 100u, time.wSecond % 100u);
  return text;
}

std::wstring FormatDateTimeW(const SYSTEMTIME& time) {
  return FromAnsi<wchar_t>(FormatDateTimeA(time));
}

CTextString FormatDateTimeText(const SYSTEMTIME& time) {
  return FormatDateTimeA(time);
}

std::string GetNowTextA() {
  return FormatDateTimeA(GetLocalTime());
}

std::wstring GetNowTextW() {
  return FormatDateTimeW(GetLocalTime());
}

CTextString GetNowText() {
  return GetNowTextA();
}

}  // namespace davoravevor
