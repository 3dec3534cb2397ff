#pragma once

#include <cstdlib>
#include <ctime>

namespace davoravevor::test {

// Takes a POSIX rule such as "CST-8", which needs no zone files.
inline void SetTimeZone(const char* rule) {
  setenv("TZ", rule, 1);
  tzset();
}

}  // namespace davoravevor::test
