#pragma once

#include <optional>

#include "foundation/calendar.h"

// Weeks run from Monday to Sunday, and week 1 is the one that holds 1 January.
namespace davoravevor {

// `first_of_year` must carry its day of the week.
int WeekOfYear(const SYSTEMTIME& date, const SYSTEMTIME& first_of_year);
int WeekOfYearOfDate(const SYSTEMTIME& date);
int WeekOfYearYmd(uint16_t year, uint16_t month, uint16_t day);

// A day of a numbered week, when it lies in the year. Weekdays count from Sunday, modulo 7. A negative one asks for
// the Sunday of a week that lies in the year as a whole.
std::optional<SYSTEMTIME> GetWeekDay(int year, uint32_t week, int weekday);

// The first and last day of a date's week, or of the week before it. The turn of the year cuts a week in two, and the
// day of the week of a bound at the cut means nothing. `date` must carry its day of the week.
std::optional<DateRange> GetWeekBoundsInYear(const SYSTEMTIME& date);
DateRange GetPrevWeekBounds(const SYSTEMTIME& date);

// The same for a numbered week. Nothing when it has no day in the year.
std::optional<DateRange> GetWeekBoundsInYearYw(int year, uint32_t week);
std::optional<DateRange> GetPrevWeekBoundsYw(int year, uint32_t week);

}  // namespace davoravevor
