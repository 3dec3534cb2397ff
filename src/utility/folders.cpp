#include "utility/folders.h"

#include <cstdio>
#include <filesystem>

#include "foundation/text_convert.h"
#include "utility/files.h"

namespace davoravevor {
namespace {

namespace fs = std::filesystem;

bool MakeFolders(const std::string& path) {
  std::error_code error;
  fs::create_directories(path, error);
  return IsDirectoryA(path);
}

// Whether `path`, which needn't exist, is `folder` or lies below it, by whatever name either is reached.
bool IsWithin(const fs::path& path, const fs::path& folder) {
  std::error_code error;
  for (fs::path above = fs::weakly_canonical(fs::absolute(path, error), error);; above = above.parent_path()) {
    if (fs::equivalent(above, folder, error)) return true;
    if (!above.has_relative_path()) return false;
  }
}

bool CopyEntry(const std::string& to, const std::string& from, const FolderEntry& entry) {
  std::error_code error;
  const auto old = ReadFileStatus(to, Links::kDescribe);
  if (old && (old->is_link || (entry.is_link && !old->is_folder)) && !fs::remove(to, error)) return false;

  if (entry.is_link) {
    fs::copy_symlink(from, to, error);
    return !error;
  }
  if (entry.is_folder) return CopyDirectoryTreeA(to, from);
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error)) return false;
  fs::last_write_time(to, fs::file_time_type::clock::from_sys(entry.write_time), error);  // not every volume lets us
  return true;
}

bool CanWriteIn(const std::string& folder) {
  const std::string probe = WithTrailingSlash(folder) + "~tm_p~";
  std::remove(probe.c_str());
  std::FILE* const file = std::fopen(probe.c_str(), "wbx");  // a new file, so never through a link
  if (!file) return false;
  std::fclose(file);
  return std::remove(probe.c_str()) == 0;
}

}  // namespace

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; entry != end; entry.increment(error)) {
    if (const auto status = ReadFileStatus(entry->path(), Links::kDescribe)) {
      entries.push_back({*status, entry->path().filename()});
    } else if (std::error_code why; fs::symlink_status(entry->path(), why).type() == fs::file_type::none) {
      return std::nullopt;  // not merely deleted meanwhile: the folder can't be searched
    }
  }
  if (error) return std::nullopt;
  return entries;
}

std::string WithTrailingSlash(const std::string& folder) {
  return fs::path(folder) / "";
}

bool CreateDirectoryPathA(const std::string& path) {
  return path.find('/') == path.npos ? IsDirectoryA(path) : MakeFolders(path);
}

bool CreateDirectoryPathW(const std::wstring& path) {
  return CreateDirectoryPathA(ToAnsi(path));
}

bool DeleteDirectoryTreeA(const std::string& folder) {
  return RemoveVisibleTree(folder);
}

bool DeleteDirectoryTreeW(const std::wstring& folder) {
  return DeleteDirectoryTreeA(ToAnsi(folder));
}

bool CopyDirectoryTreeA(const std::string& destination, const std::string& source) {
  const auto entries = ListFolder(source);
  if (!entries || IsWithin(destination, source) || !MakeFolders(destination)) return false;
  bool complete = true;
  for (const FolderEntry& entry : *entries) {
    complete &= CopyEntry(fs::path(destination) / entry.name, fs::path(source) / entry.name, entry);
  }
  return complete;
}

bool CopyDirectoryTreeW(const std::wstring& destination, const std::wstring& source) {
  return CopyDirectoryTreeA(ToAnsi(destination), ToAnsi(source));
}

bool PrepareWritableDirA(const std::string& volume, const std::string& name, std::string* path) {
  if (CreateDirectoryPath(*path) && CanWriteIn(*path)) return true;
  *path = WithTrailingSlash(WithTrailingSlash(volume) + name);
  return CreateDirectoryPath(*path);
}

}  // namespace davoravevor
