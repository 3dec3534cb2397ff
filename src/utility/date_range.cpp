/*
 * Puts the two times in order, then cuts one month after another off the front until both ends lie
 * in the same month.
 */
#include "utility/date_range.h"

namespace davoravevor {
namespace {

bool HasMonth(const SYSTEMTIME& time) {
  return time.wYear != 0 && time.wMonth >= 1 && time.wMonth <= 12;
}

}  // namespace

void SplitDateRangeByMonth(const SYSTEMTIME& a, const SYSTEMTIME& b, std::vector<DateRange>* pieces) {
  if (!HasMonth(a) || !HasMonth(b)) return;
  auto [first, last] = CompareSystemTime(a, b) <= 0 ? DateRange{a, b} : DateRange{b, a};
  while (first.wYear != last.wYear || first.wMonth != last.wMonth) {
    SYSTEMTIME next = AddMonthsNormalized({first.wYear, first.wMonth, 0, 1, 0, 0, 0, 0}, 0, 1, 0);
    SYSTEMTIME end = AddSecondsToSystemTime(next, -1);
    // From 30 January 10:00:00.250 to 2 March, the first piece ends on 31 January at 23:59:59.250
    // and the second begins on 1 February at 00:00:00.250.
    next.wMilliseconds = end.wMilliseconds = first.wMilliseconds;
    pieces->push_back({first, end});
    first = next;
  }
  pieces->push_back({first, last});
}

}  // namespace davoravevor
