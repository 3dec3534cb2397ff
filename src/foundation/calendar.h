#pragma once

#include <cstdint>

#include "davoravevor/davoravevor.h"

// Calendar arithmetic, in which every day has 24 hours. A field beyond its range carries over, so that 31 February
// is a day in March, and a result whose year doesn't fit is all zero.
namespace davoravevor {

struct DateRange {
  SYSTEMTIME first;
  SYSTEMTIME last;
};

void FillSystemTime(SYSTEMTIME* time, uint8_t byte);

// What is no month counts as February.
int DaysInMonth(int year, int month);

// 1, 0 or -1, to the second.
int CompareSystemTime(const SYSTEMTIME& a, const SYSTEMTIME& b);
// The sign of the difference in whole seconds. The year 0 means unset, which is less than anything, itself included.
int CompareDateTime(const SYSTEMTIME& a, const SYSTEMTIME& b);

// a - b, rounded towards zero. The 32-bit form stops at its limits.
int64_t DiffSystemTimeSeconds(const SYSTEMTIME& a, const SYSTEMTIME& b);
int32_t DiffSystemTimeSecondsInt(const SYSTEMTIME& a, const SYSTEMTIME& b);

// These work out the day of the week.
SYSTEMTIME AddSecondsToSystemTime(const SYSTEMTIME& time, int seconds);
SYSTEMTIME AddDaysToDateNormalized(const SYSTEMTIME& date, int days);
SYSTEMTIME AddMonthsNormalized(const SYSTEMTIME& date, int years, int months, int days);

// These may leave the day of the week as it was. A day that the new month lacks becomes its last, before `days` count.
SYSTEMTIME AddDaysToDate(const SYSTEMTIME& date, int days);
SYSTEMTIME AddMonths(const SYSTEMTIME& date, int years, int months, int days);

}  // namespace davoravevor
