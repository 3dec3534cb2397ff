#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "platform/ffmpeg.h"

namespace davoravevor::test {

// Collects what is said in FFmpeg's log at the verbose level and for no context, as a host's callback could.
class FFmpegLog {
 public:
  FFmpegLog() {
    av_log_set_callback([](void* context, int level, const char* format, va_list arguments) {
      char line[200];
      if (!context && level == AV_LOG_VERBOSE && vsnprintf(line, sizeof line, format, arguments) > 0) text_ += line;
    });
  }
  ~FFmpegLog() { av_log_set_callback(av_log_default_callback); }

  std::string Take() { return std::exchange(text_, {}); }

 private:
  static inline std::string text_;
};

}  // namespace davoravevor::test
