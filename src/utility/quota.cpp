#include "utility/quota.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "foundation/local_time.h"
#include "foundation/text_convert.h"
#include "foundation/tick.h"
#include "utility/folders.h"

namespace davoravevor {
namespace {

constexpr uint32_t kSlowListingMs = 1000;
constexpr uint32_t kCleanUpMs = 3000;

template <typename Char>
bool IsOlder(const FileInfo<Char>& a, const FileInfo<Char>& b) {
  return std::tie(a.date, a.time) < std::tie(b.date, b.time);
}

// A time outside the years that the form can hold becomes its first or last moment, and so keeps its place in order.
template <typename Char>
FileInfo<Char> Describe(const std::string& folder, const FolderEntry& entry) {
  constexpr uint16_t kFirstYear = 1980;
  constexpr uint16_t kLastYear = 2107;
  SYSTEMTIME time = ClockToSystemTime(entry.write_time);
  if (time.wYear < kFirstYear) time = {kFirstYear, 1, 0, 1, 0, 0, 0, 0};
  if (time.wYear > kLastYear) time = {kLastYear, 12, 0, 31, 23, 59, 59, 0};
  return {.path = FromAnsi<Char>(folder + entry.name),
          .size = entry.size,
          .date = static_cast<uint16_t>((time.wYear - kFirstYear) << 9 | time.wMonth << 5 | time.wDay),
          .time = static_cast<uint16_t>(time.wHour << 11 | time.wMinute << 5 | time.wSecond / 2)};
}

template <typename Char>
bool List(const std::basic_string<Char>& given, std::vector<FileInfo<Char>>* files, uint64_t* total) {
  const std::string folder = WithTrailingSlash(ToAnsi(given));
  const auto entries = ListFolder(folder);
  if (!entries) return false;
  for (const FolderEntry& entry : *entries) {
    if (entry.is_folder) continue;
    files->push_back(Describe<Char>(folder, entry));
    if (total) *total += entry.size;
  }
  std::stable_sort(files->begin(), files->end(), IsOlder<Char>);
  return true;
}

template <typename Char>
bool ListTimed(const std::basic_string<Char>& folder, std::vector<FileInfo<Char>>* files, uint64_t* total, bool* slow) {
  const uint32_t start = GetTickCount();
  *total = 0;
  const bool listed = List(folder, files, total);
  *slow = listed && IsTickElapsed(start, kSlowListingMs);
  return listed;
}

}  // namespace

bool IsFileInfoOlderA(const FileInfoA& a, const FileInfoA& b) {
  return IsOlder(a, b);
}

bool IsFileInfoOlderW(const FileInfoW& a, const FileInfoW& b) {
  return IsOlder(a, b);
}

bool ListFilesSimpleA(const std::string& folder, std::vector<FileInfoA>* files) {
  return List(folder, files, nullptr);
}

bool ListFilesSimpleW(const std::wstring& folder, std::vector<FileInfoW>* files) {
  return List(folder, files, nullptr);
}

bool ListFilesA(const std::string& folder, std::vector<FileInfoA>* files, uint64_t* total) {
  return List(folder, files, total);
}

bool ListFilesW(const std::wstring& folder, std::vector<FileInfoW>* files, uint64_t* total) {
  return List(folder, files, total);
}

bool ListFilesByDateA(const std::string& folder, std::vector<FileInfoA>* files, uint64_t* total, bool* slow) {
  return ListTimed(folder, files, total, slow);
}

bool ListFilesByDateW(const std::wstring& folder, std::vector<FileInfoW>* files, uint64_t* total, bool* slow) {
  return ListTimed(folder, files, total, slow);
}

void DeleteOldestFilesA(const std::string& folder, int limit_mib, bool no_time_limit) {
  std::vector<FileInfoA> files;
  uint64_t total = 0;
  if (limit_mib < 0 || !ListFilesA(folder, &files, &total)) return;

  const uint64_t limit = static_cast<uint64_t>(limit_mib) << 20;
  const uint32_t start = GetTickCount();
  for (const FileInfoA& file : files) {
    if (total < limit) break;
    std::error_code error;
    std::filesystem::remove(file.path, error);
    if (!error) total -= file.size;  // also when somebody else was quicker
    if (!no_time_limit && IsTickElapsed(start, kCleanUpMs)) break;
  }
}

void DeleteOldestFilesW(const std::wstring& folder, int limit_mib, bool no_time_limit) {
  DeleteOldestFilesA(ToAnsi(folder), limit_mib, no_time_limit);
}

}  // namespace davoravevor
