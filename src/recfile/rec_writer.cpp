/*
 * Converts what a host passes in, chooses the writer for a file name, and keeps the begin time
 * that a recording is to state. That time has a lock of its own and is handed out as a copy, so
 * the writers needn't hold this lock while they use it.
 */
#include "recfile/rec_writer.h"

#include "foundation/text_convert.h"
#include "recfile/rec_format.h"
#include "recfile/rec_writer_mp4.h"
#include "recfile/rec_writer_native.h"

namespace davoravevor {

std::string PathFromHost(const void* path, uint32_t path_kind) {
  if (!path) return {};
  if (path_kind == ZOVORURE_PATH_NARROW) return static_cast<const char*>(path);
  return ToAnsi(static_cast<const wchar_t*>(path));
}

std::optional<StreamAttr> ToStreamAttr(Bytes block) {
  if (block.size() < sizeof(StreamAttr)) return std::nullopt;
  // Only the front of the block is read, so a longer one is accepted too.
  const auto attr = Load<StreamAttr>(block);
  return IsValidStreamAttr(attr) ? std::optional(attr) : std::nullopt;
}

std::unique_ptr<CRecWriter> CRecWriter::CreateRecWriter(const std::string& path) {
  constexpr std::string_view kMp4 = ".mp4";
  // The path must be longer than the extension: a bare ".mp4" gets the native writer.
  if (path.size() > kMp4.size() && HasExtension(path, kMp4)) return std::make_unique<CRecWriterMp4>();
  return std::make_unique<CRecWriterNative>();
}

bool CRecWriter::SetFileBeginTime(bool enable, uint32_t year, uint32_t month, uint32_t day, int32_t seconds_of_day) {
  CAutoLock guard(&begin_time_lock_);
  // Cleared before the checks, so that year 0 and a call with `enable` false both drop an earlier
  // setting; the latter still succeeds if its year isn't 0.
  begin_time_.reset();
  if (year == 0) return false;
  if (enable) {
    // The seconds are split into a time of day: 3725 becomes 1:02:05.
    begin_time_ = {.wYear = static_cast<uint16_t>(year),
                   .wMonth = static_cast<uint16_t>(month),
                   .wDayOfWeek = 0,
                   .wDay = static_cast<uint16_t>(day),
                   .wHour = static_cast<uint16_t>(seconds_of_day / 3600),
                   .wMinute = static_cast<uint16_t>(seconds_of_day % 3600 / 60),
                   .wSecond = static_cast<uint16_t>(seconds_of_day % 60),
                   .wMilliseconds = 0};
  }
  return true;
}

std::optional<SYSTEMTIME> CRecWriter::GetFileBeginTime() const {
  CAutoLock guard(&begin_time_lock_);
  return begin_time_;
}

}  // namespace davoravevor
