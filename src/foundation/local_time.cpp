#include "foundation/local_time.h"

#include <ctime>

namespace davoravevor {
namespace {

constexpr int kTmFirstYear = 1900;

}  // namespace

SYSTEMTIME GetLocalTime() {
  return ClockToSystemTime(std::chrono::system_clock::now());
}

uint64_t GetTimeMs() {
  return static_cast<uint64_t>(std::time(nullptr)) * 1000;
}

SYSTEMTIME TimeToSystemTime(int64_t seconds) {
  const std::time_t time = seconds;
  std::tm local;
  if (!localtime_r(&time, &local) || local.tm_year < -kTmFirstYear || local.tm_year > UINT16_MAX - kTmFirstYear) {
    return {};
  }
  return {.wYear = static_cast<uint16_t>(local.tm_year + kTmFirstYear),
          .wMonth = static_cast<uint16_t>(local.tm_mon + 1),
          .wDayOfWeek = static_cast<uint16_t>(local.tm_wday),
          .wDay = static_cast<uint16_t>(local.tm_mday),
          .wHour = static_cast<uint16_t>(local.tm_hour),
          .wMinute = static_cast<uint16_t>(local.tm_min),
          .wSecond = static_cast<uint16_t>(local.tm_sec),
          .wMilliseconds = 0};
}

SYSTEMTIME ClockToSystemTime(std::chrono::system_clock::time_point time) {
  const auto second = std::chrono::floor<std::chrono::seconds>(time);
  SYSTEMTIME local = TimeToSystemTime(second.time_since_epoch().count());
  local.wMilliseconds = static_cast<uint16_t>((time - second) / std::chrono::milliseconds(1));
  return local;
}

int64_t SystemTimeToTime(const SYSTEMTIME& time) {
  std::tm local{};
  local.tm_year = time.wYear - kTmFirstYear;
  local.tm_mon = time.wMonth - 1;
  local.tm_mday = time.wDay;
  local.tm_hour = time.wHour;
  local.tm_min = time.wMinute;
  local.tm_sec = time.wSecond;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

int64_t SystemTimeToMs(const SYSTEMTIME& time) {
  return SystemTimeToTime(time) * 1000;
}

int64_t DateToMs(uint16_t year, uint16_t month, uint16_t day) {
  return SystemTimeToMs({year, month, 0, day, 0, 0, 0, 0});
}

}  // namespace davoravevor
