/*
 * Serves the process helpers with Linux and glibc calls, whose failures go unreported.
 */
#include "platform/system.h"

#include <malloc.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>

namespace davoravevor {

void SetCurrentThreadName(const char* name) {
  prctl(PR_SET_NAME, name);
}

void RaiseOpenFileLimit(unsigned count) {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= count) return;
  // Only the soft limit moves, up to the hard one: 4096 asked under a hard limit of 1024 gives
  // 1024.
  limit.rlim_cur = std::min<rlim_t>(count, limit.rlim_max);
  setrlimit(RLIMIT_NOFILE, &limit);
}

bool IsWindowsNtVersion(int, int) {
  return false;
}

void ReturnFreedMemory() {
  malloc_trim(0);
}

std::filesystem::path GetUserStateDir() {
  // A relative path is passed over, as the XDG rules demand.
  if (const char* state = secure_getenv("XDG_STATE_HOME"); state && *state == '/') return state;
  if (const char* home = secure_getenv("HOME"); home && *home == '/') {
    return std::filesystem::path(home) / ".local/state";
  }
  return {};
}

}  // namespace davoravevor
