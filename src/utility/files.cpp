/*
 * Answers questions about files and reads or writes them in one go. Existence, time and size come
 * from a status query that follows links; content goes through streams, whose state carries the
 * errors. The work is done on narrow paths, and apart from the extension lookup the wide functions
 * only convert and pass on.
 */
#include "utility/files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/ascii.h"
#include "foundation/local_time.h"
#include "foundation/text_convert.h"
#include "platform/file_system.h"

namespace davoravevor {
namespace {

template <typename Char>
std::optional<std::basic_string<Char>> ExtensionOf(std::basic_string_view<Char> path) {
  // "clip." has an empty extension, while "clip" has none.
  const size_t dot = path.rfind('.');
  if (dot == path.npos) return std::nullopt;
  return std::basic_string<Char>(path.substr(dot + 1));
}

}  // namespace

bool PathExistsA(const std::string& path, bool* is_folder) {
  const auto status = ReadFileStatus(path, Links::kFollow);
  // Left untouched when the path doesn't exist, so callers set their own default first.
  if (status && is_folder) *is_folder = status->is_folder;
  return status.has_value();
}

bool IsDirectoryA(const std::string& path) {
  bool is_folder = false;
  return PathExistsA(path, &is_folder) && is_folder;
}

bool IsFileA(const std::string& path) {
  bool is_folder = false;
  return PathExistsA(path, &is_folder) && !is_folder;
}

std::optional<SYSTEMTIME> GetFileWriteTimeA(const std::string& path) {
  const auto status = ReadFileStatus(path, Links::kFollow);
  if (!status) return std::nullopt;
  return ClockToSystemTime(status->write_time);
}

int64_t GetFileSize64A(const std::string& path) {
  const auto status = ReadFileStatus(path, Links::kFollow);
  // A missing file and a folder give 0 as well, so 0 doesn't prove that an empty file exists.
  return status && !status->is_folder ? static_cast<int64_t>(status->size) : 0;
}

int32_t GetFileSizeA(const std::string& path) {
  // Capped, because a plain cast would turn 3 GiB into a negative size.
  return static_cast<int32_t>(std::min<int64_t>(GetFileSize64A(path), INT32_MAX));
}

bool CreateEmptyFileA(const std::string& path) {
  return WriteWholeFileA(path, {});
}

bool SetFileLengthA(const std::string& path, uint32_t length) {
  // This drops any old content, so the resize fills the whole length with zeros.
  if (!CreateEmptyFileA(path)) return false;
  std::error_code error;
  std::filesystem::resize_file(path, length, error);
  return !error;
}

bool WriteWholeFileA(const std::string& path, Bytes content) {
  // Opening empties an existing file. If it fails, the stream's fail state makes the write do
  // nothing and the result false.
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(content.data()), std::ssize(content));
  file.close();  // a full disk may show only now
  return file.good();
}

std::optional<std::vector<uint8_t>> ReadWholeFileA(const std::string& path) {
  std::vector<uint8_t> content(GetFileSize64A(path));
  // An empty file gives nothing, just like an unreadable one. So does a file that has shrunk since
  // its size was taken; one that has grown is cut at the old size.
  if (content.empty() || ReadFileHeadA(path, content) != content.size()) return std::nullopt;
  return content;
}

std::optional<size_t> ReadFileHeadA(const std::string& path, MutableBytes buffer) {
  std::ifstream file(path, std::ios::binary);
  // A file shorter than the buffer sets the end and fail bits but not the bad bit. That counts as
  // success, and the count tells how much of the buffer was filled.
  if (!file || file.read(reinterpret_cast<char*>(buffer.data()), std::ssize(buffer)).bad()) return std::nullopt;
  return file.gcount();
}

std::optional<std::string> GetFileExtensionA(std::string_view path) {
  return ExtensionOf(path);
}

bool HasFileExtensionA(std::string_view path, std::string_view extension) {
  const auto found = ExtensionOf(path);
  // A path without a dot fails even when the extension asked for is empty.
  return found && EqualsIgnoringCase(*found, extension);
}

bool PathExistsW(const std::wstring& path, bool* is_folder) {
  return PathExistsA(ToAnsi(path), is_folder);
}

bool IsDirectoryW(const std::wstring& path) {
  return IsDirectoryA(ToAnsi(path));
}

bool IsFileW(const std::wstring& path) {
  return IsFileA(ToAnsi(path));
}

std::optional<SYSTEMTIME> GetFileWriteTimeW(const std::wstring& path) {
  return GetFileWriteTimeA(ToAnsi(path));
}

int64_t GetFileSize64W(const std::wstring& path) {
  return GetFileSize64A(ToAnsi(path));
}

int32_t GetFileSizeW(const std::wstring& path) {
  return GetFileSizeA(ToAnsi(path));
}

bool SetFileLengthW(const std::wstring& path, uint32_t length) {
  return SetFileLengthA(ToAnsi(path), length);
}

bool WriteWholeFileW(const std::wstring& path, Bytes content) {
  return WriteWholeFileA(ToAnsi(path), content);
}

std::optional<std::vector<uint8_t>> ReadWholeFileW(const std::wstring& path) {
  return ReadWholeFileA(ToAnsi(path));
}

std::optional<size_t> ReadFileHeadW(const std::wstring& path, MutableBytes buffer) {
  return ReadFileHeadA(ToAnsi(path), buffer);
}

std::optional<std::wstring> GetFileExtensionW(std::wstring_view path) {
  return ExtensionOf(path);
}

bool HasFileExtensionW(std::wstring_view path, std::wstring_view extension) {
  // The converted strings live until the call returns, which is as long as the views into them are
  // used.
  return HasFileExtensionA(ToAnsi(path), ToAnsi(extension));
}

}  // namespace davoravevor
