#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "platform/module.h"
#include "platform/mutex_lock.h"

namespace spdlog::sinks {
class sink;
}

namespace davoravevor {

// A log in the rotating file <user's state folder>/<name>/<name>.log, which is opened for the first line that
// passes the level. Any thread may write at any time, and a log that can't be written is no error.
class CQuillet2 {
 public:
  static constexpr int kDefaultLevel = 2;

  // The log is named after the module until SetLogName is called.
  explicit CQuillet2(ModuleHandle module);
  ~CQuillet2();

  void SetLogName(const char* name);

  // Lines below this level are left out.
  void SetLevel(int level) { level_ = level; }

  // Formats as printf does, and understands "%I64d".
  void WriteStrInfoEx(int level, const char* format, ...) noexcept;
  void WriteHex(int level, const char* data, int length, const char* format, ...) noexcept;

  // Later lines are dropped.
  int Close();

 private:
  void Write(int level, std::string_view line);
  void Open() REQUIRES(lock_);

  std::atomic<int> level_ = kDefaultLevel;

  CMutexLock lock_;
  std::string name_ GUARDED_BY(lock_);
  bool may_open_ GUARDED_BY(lock_) = true;
  std::unique_ptr<spdlog::sinks::sink> file_ GUARDED_BY(lock_);
};

}  // namespace davoravevor
