#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

// Searches by pattern. In any component of a path, '*' stands for any run of characters and '?' for one. Such a
// component matches without regard to case, and a final ".*" also matches a name without an extension.
namespace davoravevor {

template <typename Char>
struct FoundFile : FileStatus {
  std::basic_string<Char> name;  // with its folder, as the pattern spells it, when the full path was asked for
};

using FoundFileA = FoundFile<char>;
using FoundFileW = FoundFile<wchar_t>;

// Adds the files that match, never a folder. False for a pattern that is empty or spells out a folder with a final '/'.
bool FindFilesA(const std::string& pattern, std::vector<FoundFileA>* found, bool full_path);
bool FindFilesW(const std::wstring& pattern, std::vector<FoundFileW>* found, bool full_path);

// The same in `root` and every folder below it, without entering links. With a wildcard in `root`, the folder that
// holds that component is searched too, and below it only what matches. False for an empty root.
bool FindFilesRecursiveA(const std::string& root, const std::string& pattern, std::vector<FoundFileA>* found,
                         bool full_path);
bool FindFilesRecursiveW(const std::wstring& root, const std::wstring& pattern, std::vector<FoundFileW>* found,
                         bool full_path);

}  // namespace davoravevor
