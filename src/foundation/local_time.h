#pragma once

#include <chrono>
#include <cstdint>

#include "davoravevor/davoravevor.h"

// Between the system clock and local calendar time. Seconds and milliseconds count from 1970 in UTC.
namespace davoravevor {

SYSTEMTIME GetLocalTime();

// Now, in whole seconds times 1000.
uint64_t GetTimeMs();

// All zero for a time that a SYSTEMTIME can't hold.
SYSTEMTIME TimeToSystemTime(int64_t seconds);
SYSTEMTIME ClockToSystemTime(std::chrono::system_clock::time_point time);

// The time zone decides about daylight saving, and fields beyond their range carry over. -1 when it can't be done.
int64_t SystemTimeToTime(const SYSTEMTIME& time);
int64_t SystemTimeToMs(const SYSTEMTIME& time);
int64_t DateToMs(uint16_t year, uint16_t month, uint16_t day);

}  // namespace davoravevor
