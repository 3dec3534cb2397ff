#pragma once

#include <vector>

#include "foundation/calendar.h"

namespace davoravevor {

// Adds one piece for each month from the earlier time to the later. The cuts are at 23:59:59 and 00:00:00, with the
// milliseconds of the range's start. Adds nothing unless both times have a year and a month.
void SplitDateRangeByMonth(const SYSTEMTIME& a, const SYSTEMTIME& b, std::vector<DateRange>* pieces);

}  // namespace davoravevor
