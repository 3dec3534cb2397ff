/*
 * Formats lines and appends them to a rotating file through an spdlog sink. Both variadic writers
 * check the level, format without holding the lock and hand the text to Write, which takes the
 * lock and opens the file for the first line. Close ends this for good, since it clears may_open_
 * as well as the sink.
 */
#include "kits/log/quillet.h"

#include <spdlog/fmt/fmt.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <filesystem>
#include <utility>

#include "platform/format.h"
#include "platform/system.h"

namespace davoravevor {
namespace {

constexpr size_t kMaxFileBytes = 4 << 20;
// These come on top of the current file, so a log takes up about 16 MiB at most.
constexpr size_t kOlderFilesKept = 3;

}  // namespace

CQuillet2::CQuillet2(ModuleHandle module) : name_(std::filesystem::path(GetModuleFilePath(module)).stem()) {}

CQuillet2::~CQuillet2() = default;

void CQuillet2::SetLogName(const char* name) {
  CAutoLock guard(&lock_);
  if (name) name_ = name;
}

void CQuillet2::WriteStrInfoEx(int level, const char* format, ...) noexcept {
  if (level < level_) return;
  va_list arguments;
  va_start(arguments, format);
  try {
    if (std::string line; FormatV(&line, format, arguments)) Write(level, line);
  } catch (const std::exception&) {
    // There is nowhere left to report it.
  }
  va_end(arguments);
}

void CQuillet2::WriteHex(int level, const char* data, int length, const char* format, ...) noexcept {
  if (level < level_) return;
  va_list arguments;
  va_start(arguments, format);
  try {
    if (std::string line; FormatV(&line, format, arguments)) {
      // The bytes 0A FF add " 0A FF" to the text; null data or a length of 0 or less adds nothing.
      for (int i = 0; data && i < length; ++i) line += fmt::format(" {:02X}", static_cast<uint8_t>(data[i]));
      Write(level, line);
    }
  } catch (const std::exception&) {
    // There is nowhere left to report it.
  }
  va_end(arguments);
}

int CQuillet2::Close() {
  CAutoLock guard(&lock_);
  may_open_ = false;
  file_.reset();
  return 0;
}

void CQuillet2::Write(int level, std::string_view line) {
  CAutoLock guard(&lock_);
  // The flag is cleared before Open runs, so a failed attempt, whether it returns or throws, isn't
  // repeated for later lines.
  if (std::exchange(may_open_, false)) Open();
  if (!file_) return;
  const auto severity = level >= 2 ? spdlog::level::warn : level == 1 ? spdlog::level::info : spdlog::level::debug;
  file_->log(spdlog::details::log_msg(name_, severity, line));
  file_->flush();
}

// The sink is used without a logger, which keeps us out of spdlog's process-wide registry: the host may use it.
void CQuillet2::Open() {
  const std::filesystem::path state = GetUserStateDir();
  if (state.empty()) return;
  // This sink does no locking of its own and relies on lock_. The path is fixed here: a later
  // SetLogName doesn't move the file.
  file_ = std::make_unique<spdlog::sinks::rotating_file_sink_st>(state / name_ / (name_ + ".log"), kMaxFileBytes,
                                                                 kOlderFilesKept);
  file_->set_pattern("%Y-%m-%d %H:%M:%S.%e %P/%t %L %v");
}

}  // namespace davoravevor
