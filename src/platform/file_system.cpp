/*
 * Reads a path's status and deletes folder trees. The deletion goes depth first and names each
 * entry relative to its open parent folder, so a path that changes further up doesn't lead it
 * elsewhere.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace davoravevor {
namespace {

std::chrono::system_clock::time_point ToClock(const timespec& time) {
  using namespace std::chrono;
  // Keeps the conversion to the clock's finer ticks from overflowing; the second taken off leaves
  // room for the nanoseconds.
  constexpr int64_t kLimit = duration_cast<seconds>(system_clock::duration::max()).count() - 1;
  return system_clock::time_point(seconds(std::clamp<int64_t>(time.tv_sec, -kLimit, kLimit)) +
                                  nanoseconds(time.tv_nsec));
}

bool RemoveFolderAt(int parent, const char* name) {
  const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder >= 0) {
    DIR* const listing = fdopendir(folder);
    while (const dirent* entry = listing ? readdir(listing) : nullptr) {
      // Skipping dot names also skips "." and "..", which would lead the walk in circles or
      // upwards. A folder makes the plain unlinkat fail and is then entered.
      if (entry->d_name[0] != '.' && unlinkat(folder, entry->d_name, 0) != 0) RemoveFolderAt(folder, entry->d_name);
    }
    // closedir also closes `folder`; without a listing it is still ours to close.
    listing ? closedir(listing) : close(folder);
  }
  return unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT;  // fails when anything was left
}

}  // namespace

std::optional<FileStatus> ReadFileStatus(const std::string& path, Links links) {
  struct stat own;
  if (lstat(path.c_str(), &own) != 0) return std::nullopt;
  struct stat target = own;
  // A link that leads nowhere fails only for kFollow.
  if (S_ISLNK(own.st_mode) && stat(path.c_str(), &target) != 0 && links == Links::kFollow) return std::nullopt;
  const struct stat& told = links == Links::kFollow ? target : own;
  return FileStatus{S_ISDIR(target.st_mode), S_ISLNK(own.st_mode), static_cast<uint64_t>(told.st_size),
                    ToClock(told.st_mtim)};
}

bool RemoveVisibleTree(const std::string& path) {
  std::string name = path;
  while (name.ends_with('/') || name.ends_with("/.")) name.pop_back();  // either ending would lead through a link
  return !name.empty() && RemoveFolderAt(AT_FDCWD, name.c_str());
}

}  // namespace davoravevor
