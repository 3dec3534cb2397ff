#pragma once

#include <optional>
#include <string>
#include <vector>

#include "davoravevor/davoravevor.h"
#include "platform/bytes.h"

// Facts about single files, and their whole content. A link counts as what it leads to.
namespace davoravevor {

bool PathExistsA(const std::string& path, bool* is_folder = nullptr);
bool PathExistsW(const std::wstring& path, bool* is_folder = nullptr);
bool IsDirectoryA(const std::string& path);
bool IsDirectoryW(const std::wstring& path);
bool IsFileA(const std::string& path);
bool IsFileW(const std::wstring& path);

// In local time.
std::optional<SYSTEMTIME> GetFileWriteTimeA(const std::string& path);
std::optional<SYSTEMTIME> GetFileWriteTimeW(const std::wstring& path);

// 0 for what is no file. The 32-bit forms stop at their largest value.
int64_t GetFileSize64A(const std::string& path);
int64_t GetFileSize64W(const std::wstring& path);
int32_t GetFileSizeA(const std::string& path);
int32_t GetFileSizeW(const std::wstring& path);

// These replace what the file held. SetFileLength leaves `length` zeros.
bool CreateEmptyFileA(const std::string& path);
bool SetFileLengthA(const std::string& path, uint32_t length);
bool SetFileLengthW(const std::wstring& path, uint32_t length);
bool WriteWholeFileA(const std::string& path, Bytes content);
bool WriteWholeFileW(const std::wstring& path, Bytes content);

// Nothing for an empty file too.
std::optional<std::vector<uint8_t>> ReadWholeFileA(const std::string& path);
std::optional<std::vector<uint8_t>> ReadWholeFileW(const std::wstring& path);

// Fills the buffer from the file's start, and gives the count of bytes that there were.
std::optional<size_t> ReadFileHeadA(const std::string& path, MutableBytes buffer);
std::optional<size_t> ReadFileHeadW(const std::wstring& path, MutableBytes buffer);

// What follows the last '.' of the whole path, even when that stands in a folder's name.
std::optional<std::string> GetFileExtensionA(std::string_view path);
std::optional<std::wstring> GetFileExtensionW(std::wstring_view path);
// Without regard to case.
bool HasFileExtensionA(std::string_view path, std::string_view extension);
bool HasFileExtensionW(std::wstring_view path, std::wstring_view extension);

}  // namespace davoravevor
