#pragma once

#include "platform/ffmpeg.h"

namespace davoravevor {

// Says in FFmpeg's log why set-up fails, and gives its result. Acceleration is only ever tried unasked, so the level is
// one that FFmpeg doesn't print by default.
template <typename... Args>
int Dxva2Fail(const char* format, Args... args) {
  if constexpr (sizeof...(args) == 0) {
    av_log(nullptr, AV_LOG_VERBOSE, "%s", format);
  } else {
    av_log(nullptr, AV_LOG_VERBOSE, format, args...);
  }
  return AVERROR(EINVAL);
}

}  // namespace davoravevor
