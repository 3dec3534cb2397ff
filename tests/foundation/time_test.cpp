#include <gmock/gmock.h>

#include "foundation/calendar.h"
#include "foundation/date_text.h"
#include "foundation/local_time.h"
#include "foundation/manual_clock.h"
#include "foundation/time_zone.h"
#include "foundation/weeks.h"
#include "support/process.h"

namespace davoravevor::test {
namespace {

using testing::FieldsAre;

SYSTEMTIME At(const char* text) {
  return ParseDateTimeNormalizedA(text).value();
}

std::string Shown(const std::optional<SYSTEMTIME>& time) {
  return time ? FormatDateTimeA(*time) : "none";
}

std::string Shown(const std::optional<DateRange>& range) {
  return range ? FormatDateA(range->first) + " " + FormatDateA(range->last) : "none";
}

TEST(Ticks, CountAcrossTheWrap) {
  ManualClock clock(0xFFFFFF00);
  const uint32_t start = GetTickCount();
  clock.Advance(512);
  EXPECT_TRUE(IsTickElapsed(start, 512));
  EXPECT_FALSE(IsTickElapsed(start, 513));
}

TEST(LocalTime, FollowsTheZoneAndItsDaylightSaving) {
  SetTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_THAT(TimeToSystemTime(1709618889), FieldsAre(2024, 3, 2, 5, 7, 8, 9, 0));
  EXPECT_EQ(SystemTimeToTime(At("2024-03-05 07:08:09")), 1709618889);
  EXPECT_EQ(DateToMs(2040, 7, 1), 2224706400000);
  for (const int64_t beyond : {int64_t{1} << 42, INT64_MAX}) {
    EXPECT_THAT(TimeToSystemTime(beyond), FieldsAre(0, 0, 0, 0, 0, 0, 0, 0));
  }
}

TEST(LocalTime, TellsTheTimeThatDateTells) {
  SetTimeZone("CST-8");
  const std::string before = OutputOf({"date", "+%F %T"}).substr(0, 19);
  const CTextString now = GetNowText();
  EXPECT_GE(now, before);
  EXPECT_LE(now, OutputOf({"date", "+%F %T"}));
  EXPECT_NEAR(GetTimeMs(), SystemTimeToMs(At(before.c_str())), 600'000);
}

TEST(Calendar, AgreesWithTheCLibrary) {
  SetTimeZone("UTC0");
  const SYSTEMTIME epoch = TimeToSystemTime(0);
  for (int days = -719'000; days < 23'000'000; days += 997) {
    const int seconds = days % 100'000;
    const int64_t time = int64_t{days} * 86400 + seconds;
    const SYSTEMTIME expected = TimeToSystemTime(time);
    const SYSTEMTIME actual = AddSecondsToSystemTime(AddDaysToDate(epoch, days), seconds);
    ASSERT_EQ(CompareSystemTime(actual, expected), 0) << Shown(actual) << " for " << Shown(expected);
    ASSERT_EQ(actual.wDayOfWeek, expected.wDayOfWeek);
    ASSERT_EQ(DiffSystemTimeSeconds(expected, epoch), time);
  }
  EXPECT_EQ(AddDaysToDate(epoch, INT32_MAX).wMonth, 0);
  EXPECT_EQ(AddDaysToDate(epoch, INT32_MIN).wMonth, 0);
  EXPECT_EQ(AddMonthsNormalized(epoch, INT32_MAX, INT32_MAX, 100).wMonth, 0);
}

TEST(Calendar, AddsDaysAndMonths) {
  EXPECT_THAT(AddDaysToDate(At("2024-03-10"), 5), FieldsAre(2024, 3, 0, 15, 0, 0, 0, 0));
  EXPECT_THAT(AddDaysToDate(At("2024-03-10"), 25), FieldsAre(2024, 4, 4, 4, 0, 0, 0, 0));
  EXPECT_THAT(AddMonthsNormalized(At("2024-05-15"), 0, 14, 0), FieldsAre(2025, 7, 2, 15, 0, 0, 0, 0));
  EXPECT_EQ(FormatDateA(AddMonths(At("2000-01-31"), 0, 1, 0)), "2000-02-29");
  EXPECT_EQ(FormatDateA(AddMonths(At("1901-03-30"), 0, -13, 0)), "1900-02-28");
  EXPECT_EQ(FormatDateW(AddMonths(At("2024-01-31"), 1, -2, 1)), L"2024-12-01");
  EXPECT_EQ(FormatDateText(AddDaysToDateNormalized({2023, 2, 0, 31, 0, 0, 0, 0}, 0)), "2023-03-03");
}

TEST(Calendar, ComparesInWholeSeconds) {
  const SYSTEMTIME ten = At("2024-03-05 10:00:00");
  const SYSTEMTIME next = At("2024-03-05 10:00:01");
  SYSTEMTIME between = ten;
  between.wMilliseconds = 900;
  EXPECT_EQ(DiffSystemTimeSeconds(ten, between), 0);
  EXPECT_EQ(CompareSystemTime(between, ten), 0);
  EXPECT_EQ(CompareSystemTime(between, next), -1);
  EXPECT_EQ(CompareDateTime(between, next), 0);
  EXPECT_EQ(CompareDateTime(next, ten), 1);
  EXPECT_EQ(CompareDateTime(ten, {}), 1);
  EXPECT_EQ(CompareDateTime({}, {}), -1);
  EXPECT_EQ(DiffSystemTimeSecondsInt(ten, At("1900-1-1")), INT32_MAX);
  EXPECT_EQ(DiffSystemTimeSecondsInt(At("1900-1-1"), ten), INT32_MIN);
}

TEST(DateText, ReadsAnyPunctuation) {
  const std::pair<const wchar_t*, const char*> cases[] = {
      {L" 2024/3/5 7:08:09.5", "2024-03-05 07:08:09"}, {L"24年3月5日", "2024-03-05 00:00:00"},
      {L"98.1.1T-7", "2098-01-01 07:00:00"},           {L"99-1-1", "0099-01-01 00:00:00"},
      {L"2023-02-31", "2023-02-31 00:00:00"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Shown(ParseDateTimeW(text)), expected);
  for (const char* text : {"", "2024-02", "0-1-1", "-5-1-1", "x24-1-1", "2024-13-01", "24-1-32", "24-1-1 24",
                           "24-1-1 0:60", "24-1-1 0:0:60", "67560-1-1", "24-1-1 99999999999"}) {
    EXPECT_FALSE(ParseDateTimeA(text)) << text;
  }
  EXPECT_FALSE(ParseDateTimeNormalizedW(L"2023-02-31"));
}

// Twenty-eight years hold every kind of year there is.
TEST(Weeks, MatchACountOfMondays) {
  std::vector<std::vector<SYSTEMTIME>> weeks;
  for (SYSTEMTIME day = At("2001-1-1"); day.wYear <= 2029; day = AddDaysToDateNormalized(day, 1)) {
    if (day.wDayOfWeek == 1 || (day.wMonth == 1 && day.wDay == 1)) weeks.emplace_back();
    weeks.back().push_back(day);
  }
  int number = 1;
  for (size_t i = 1; i < weeks.size(); ++i) {
    const int year = weeks[i][0].wYear;
    if (year != weeks[i - 1][0].wYear) {
      ASSERT_FALSE(GetWeekBoundsInYearYw(year - 1, number + 1));
      ASSERT_FALSE(GetPrevWeekBoundsYw(year, 0));
      number = 0;
    }
    SCOPED_TRACE(testing::Message() << year << " week " << ++number);
    const std::string own = Shown(DateRange{weeks[i].front(), weeks[i].back()});
    const std::string previous = Shown(DateRange{weeks[i - 1].front(), weeks[i - 1].back()});
    ASSERT_EQ(Shown(GetWeekBoundsInYearYw(year, number)), own);
    ASSERT_EQ(Shown(GetPrevWeekBoundsYw(year, number)), previous);
    ASSERT_EQ(Shown(GetWeekDay(year, number, -1)), weeks[i].size() == 7 ? Shown(weeks[i].back()) : "none");
    for (const SYSTEMTIME& day : weeks[i]) {
      ASSERT_EQ(WeekOfYearYmd(day.wYear, day.wMonth, day.wDay), number);
      ASSERT_EQ(Shown(GetWeekDay(year, number, day.wDayOfWeek + 7)), Shown(day));
      ASSERT_EQ(Shown(GetWeekBoundsInYear(day)), own);
      ASSERT_EQ(Shown(GetPrevWeekBounds(day)), previous);
    }
  }
}

}  // namespace
}  // namespace davoravevor::test
