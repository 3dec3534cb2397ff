#include "foundation/calendar.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <tuple>

namespace davoravevor {
namespace {

namespace chrono = std::chrono;

using Moment = chrono::sys_time<chrono::milliseconds>;

// The calendar repeats after 400 years. Counting whole cycles apart reaches years that chrono::year can't hold.
constexpr int kCycleYears = 400;
using Cycles = chrono::duration<int64_t, std::ratio_multiply<std::ratio<146097>, chrono::days::period>>;

constexpr int kShortestMonth = 28;

Moment ToMoment(const SYSTEMTIME& time) {
  const auto month = chrono::year(time.wYear % kCycleYears) / chrono::January + chrono::months(time.wMonth - 1);
  return chrono::sys_days(month / 1) + Cycles(time.wYear / kCycleYears) + chrono::days(time.wDay - 1) +
         chrono::hours(time.wHour) + chrono::minutes(time.wMinute) + chrono::seconds(time.wSecond) +
         chrono::milliseconds(time.wMilliseconds);
}

SYSTEMTIME FromMoment(Moment moment) {
  const auto day = chrono::floor<chrono::days>(moment);
  const Cycles cycles = chrono::floor<Cycles>(day.time_since_epoch());
  const chrono::year_month_day date(day - cycles);
  const int64_t year = static_cast<int>(date.year()) + cycles.count() * kCycleYears;
  if (year < 0 || year > UINT16_MAX) return {};

  const chrono::hh_mm_ss clock(moment - day);
  return {.wYear = static_cast<uint16_t>(year),
          .wMonth = static_cast<uint16_t>(static_cast<unsigned>(date.month())),
          .wDayOfWeek = static_cast<uint16_t>(chrono::weekday(day).c_encoding()),
          .wDay = static_cast<uint16_t>(static_cast<unsigned>(date.day())),
          .wHour = static_cast<uint16_t>(clock.hours().count()),
          .wMinute = static_cast<uint16_t>(clock.minutes().count()),
          .wSecond = static_cast<uint16_t>(clock.seconds().count()),
          .wMilliseconds = static_cast<uint16_t>(clock.subseconds().count())};
}

template <typename T>
int Order(const T& a, const T& b) {
  return (a > b) - (a < b);
}

}  // namespace

void FillSystemTime(SYSTEMTIME* time, uint8_t byte) {
  std::memset(time, byte, sizeof *time);
}

int DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) month = 2;
  return static_cast<int>(static_cast<unsigned>((chrono::year(year % kCycleYears) / month / chrono::last).day()));
}

int CompareSystemTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  const auto key = [](const SYSTEMTIME& time) {
    return std::tuple(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
  };
  return Order(key(a), key(b));
}

int CompareDateTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  if (a.wYear == 0 || b.wYear == 0) return a.wYear > b.wYear ? 1 : -1;
  return Order<int64_t>(DiffSystemTimeSeconds(a, b), 0);
}

int64_t DiffSystemTimeSeconds(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return (ToMoment(a) - ToMoment(b)) / chrono::seconds(1);
}

int32_t DiffSystemTimeSecondsInt(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return static_cast<int32_t>(std::clamp<int64_t>(DiffSystemTimeSeconds(a, b), INT32_MIN, INT32_MAX));
}

SYSTEMTIME AddSecondsToSystemTime(const SYSTEMTIME& time, int seconds) {
  return FromMoment(ToMoment(time) + chrono::seconds(seconds));
}

SYSTEMTIME AddDaysToDateNormalized(const SYSTEMTIME& date, int days) {
  return FromMoment(ToMoment(date) + chrono::days(days));
}

SYSTEMTIME AddMonthsNormalized(const SYSTEMTIME& date, int years, int months, int days) {
  const SYSTEMTIME moved = AddMonths(date, years, months, 0);
  return moved.wMonth == 0 ? moved : AddDaysToDateNormalized(moved, days);
}

SYSTEMTIME AddDaysToDate(const SYSTEMTIME& date, int days) {
  const int64_t day = int64_t{date.wDay} + days;
  if (days != 0 && (day < 1 || day > kShortestMonth)) return AddDaysToDateNormalized(date, days);
  SYSTEMTIME result = date;
  result.wDay = static_cast<uint16_t>(day);
  return result;
}

SYSTEMTIME AddMonths(const SYSTEMTIME& date, int years, int months, int days) {
  const int64_t month = (int64_t{date.wYear} + years) * 12 + date.wMonth - 1 + months;  // since the year 0
  if (month < 0 || month / 12 > UINT16_MAX) return {};
  SYSTEMTIME result = date;
  result.wYear = static_cast<uint16_t>(month / 12);
  result.wMonth = static_cast<uint16_t>(month % 12 + 1);
  result.wDay = static_cast<uint16_t>(std::min<int>(date.wDay, DaysInMonth(result.wYear, result.wMonth)));
  return AddDaysToDate(result, days);
}

}  // namespace davoravevor
