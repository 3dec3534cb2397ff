#include "foundation/weeks.h"

namespace davoravevor {
namespace {

constexpr int kSunday = 0;
constexpr int kMonday = 1;
constexpr uint32_t kLastWeek = 54;  // of a leap year that begins on a Sunday
constexpr int kSecondsPerDay = 86400;

int DaysSinceMonday(int weekday) {
  return (weekday + 6) % 7;
}

SYSTEMTIME MondayOf(const SYSTEMTIME& date) {
  return AddDaysToDateNormalized(date, -DaysSinceMonday(date.wDayOfWeek));
}

// The piece of a week that lies in `year`.
DateRange WeekWithin(const SYSTEMTIME& monday, uint16_t year) {
  DateRange week = {monday, AddDaysToDateNormalized(monday, 6)};
  if (week.last.wYear != year) {
    week.last = week.first;
    week.last.wDay = 31;
  } else if (week.first.wYear != year) {
    week.first = week.last;
    week.first.wDay = 1;
  }
  return week;
}

std::optional<SYSTEMTIME> AnyDayOfWeek(int year, uint32_t week) {
  const auto monday = GetWeekDay(year, week, kMonday);
  return monday ? monday : GetWeekDay(year, week, kSunday);
}

}  // namespace

int WeekOfYear(const SYSTEMTIME& date, const SYSTEMTIME& first_of_year) {
  const int days = DiffSystemTimeSecondsInt(date, first_of_year) / kSecondsPerDay;
  return (days + DaysSinceMonday(first_of_year.wDayOfWeek)) / 7 + 1;
}

int WeekOfYearOfDate(const SYSTEMTIME& date) {
  SYSTEMTIME first = date;
  first.wMonth = first.wDay = 1;
  return WeekOfYear(date, AddDaysToDateNormalized(first, 0));
}

int WeekOfYearYmd(uint16_t year, uint16_t month, uint16_t day) {
  return WeekOfYearOfDate({year, month, 0, day, 0, 0, 0, 0});
}

std::optional<SYSTEMTIME> GetWeekDay(int year, uint32_t week, int weekday) {
  if (week > kLastWeek || year < 1) return std::nullopt;
  const SYSTEMTIME first_of_year = {static_cast<uint16_t>(year), 1, 0, 1, 0, 0, 0, 0};
  const SYSTEMTIME monday = MondayOf(AddDaysToDateNormalized(first_of_year, 7 * static_cast<int>(week) - 7));
  if (weekday < 0 && monday.wYear != year) return std::nullopt;
  const SYSTEMTIME day = AddDaysToDateNormalized(monday, DaysSinceMonday(weekday < 0 ? kSunday : weekday % 7));
  if (day.wYear != year) return std::nullopt;
  return day;
}

std::optional<DateRange> GetWeekBoundsInYear(const SYSTEMTIME& date) {
  const DateRange week = WeekWithin(MondayOf(date), date.wYear);
  if (week.first.wYear != date.wYear) return std::nullopt;
  return week;
}

DateRange GetPrevWeekBounds(const SYSTEMTIME& date) {
  const SYSTEMTIME monday = MondayOf(date);
  if (monday.wYear < date.wYear) return WeekWithin(monday, monday.wYear);
  return WeekWithin(AddDaysToDateNormalized(monday, -7), AddDaysToDate(monday, -1).wYear);
}

std::optional<DateRange> GetWeekBoundsInYearYw(int year, uint32_t week) {
  const auto day = AnyDayOfWeek(year, week);
  return day ? GetWeekBoundsInYear(*day) : std::nullopt;
}

std::optional<DateRange> GetPrevWeekBoundsYw(int year, uint32_t week) {
  const auto day = AnyDayOfWeek(year, week);
  if (!day) return std::nullopt;
  return GetPrevWeekBounds(*day);
}

}  // namespace davoravevor
