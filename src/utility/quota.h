#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The files of one folder by age, and their clean-up. Sub-folders don't count.
namespace davoravevor {

template <typename Char>
struct FileInfo {
  std::basic_string<Char> path;
  uint64_t size = 0;
  uint16_t date = 0;  // the local time of the last write, in DOS form: years since 1980, month, day in 7, 4 and 5 bits
  uint16_t time = 0;  // hour, minute, half the second in 5, 6 and 5 bits
};

using FileInfoA = FileInfo<char>;
using FileInfoW = FileInfo<wchar_t>;

bool IsFileInfoOlderA(const FileInfoA& a, const FileInfoA& b);
bool IsFileInfoOlderW(const FileInfoW& a, const FileInfoW& b);

// These add the folder's files to `files`, and leave all of that oldest first, with equals in the order they came.
// False, and `files` untouched, when the folder can't be listed.
bool ListFilesSimpleA(const std::string& folder, std::vector<FileInfoA>* files);
bool ListFilesSimpleW(const std::wstring& folder, std::vector<FileInfoW>* files);
// Adds their sizes to `*total`.
bool ListFilesA(const std::string& folder, std::vector<FileInfoA>* files, uint64_t* total);
bool ListFilesW(const std::wstring& folder, std::vector<FileInfoW>* files, uint64_t* total);
// Sets `*total` to their sizes, and `*slow` to whether listing took a second or more.
bool ListFilesByDateA(const std::string& folder, std::vector<FileInfoA>* files, uint64_t* total, bool* slow);
bool ListFilesByDateW(const std::wstring& folder, std::vector<FileInfoW>* files, uint64_t* total, bool* slow);

// Deletes the oldest files until the rest are below the limit in MiB, passing over those that can't be deleted. Gives
// up after three seconds of deleting unless there is no time limit. A negative limit deletes nothing.
void DeleteOldestFilesA(const std::string& folder, int limit_mib, bool no_time_limit);
void DeleteOldestFilesW(const std::wstring& folder, int limit_mib, bool no_time_limit);

}  // namespace davoravevor
