#pragma once

#include <type_traits>

#include "kits/log/quillet.h"

namespace davoravevor {

enum LogLevel : int {
  kLogDetail = 0,
  kLogTrace = 1,
  kLogNotice = 2,  // failures and notable events
};

// The process-wide log. With `create` false, null until somebody has asked with true.
CQuillet2* GetLogInstance(bool create);

void CloseLog();

// By convention a format begins with "%s ", which receives the writer's qualified name.
template <typename... Args>
void Log(LogLevel level, const char* format, Args... args) {
  static_assert((std::is_scalar_v<Args> && ...), "the arguments go to printf");
  GetLogInstance(true)->WriteStrInfoEx(level, format, args...);
}

}  // namespace davoravevor
