#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace davoravevor {

struct FolderEntry : FileStatus {
  std::string name;
};

// What a folder holds, without "." and "..", in no particular order. A link has its own size and time.
std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder);

// An empty text stays empty.
std::string WithTrailingSlash(const std::string& folder);

// Creates a folder and those above it, though not a bare name without any '/'. True when the folder exists afterwards.
bool CreateDirectoryPathA(const std::string& path);
bool CreateDirectoryPathW(const std::wstring& path);

inline bool CreateDirectoryPath(const std::string& path) {
  return CreateDirectoryPathA(path);
}

// Names that begin with '.' are spared, and keep their folders in being. A link in the tree is deleted, not followed;
// an empty path, the root and a link to a folder are refused. True when the folder is gone.
bool DeleteDirectoryTreeA(const std::string& folder);
bool DeleteDirectoryTreeW(const std::wstring& folder);

// Replaces files that are there, keeps write times, and copies links as links. A destination inside the source is
// refused. Goes on after a failure, and is true when everything was copied.
bool CopyDirectoryTreeA(const std::string& destination, const std::string& source);
bool CopyDirectoryTreeW(const std::wstring& destination, const std::wstring& source);

// Makes `*path` a folder that can be written to. Failing that, `*path` becomes "<volume>/<name>/", which is created.
bool PrepareWritableDirA(const std::string& volume, const std::string& name, std::string* path);

}  // namespace davoravevor
