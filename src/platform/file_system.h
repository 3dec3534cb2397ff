#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace davoravevor {

struct FileStatus {
  bool is_folder = false;  // or a link that leads to one
  bool is_link = false;
  uint64_t size = 0;
  std::chrono::system_clock::time_point write_time;
};

enum class Links { kFollow, kDescribe };  // whether a link gives its target's size and time or its own

std::optional<FileStatus> ReadFileStatus(const std::string& path, Links links);

// Deletes a folder and what it holds, except for names that begin with '.'. A link is deleted, never entered, even
// when it takes a folder's place meanwhile. True when the folder is gone.
bool RemoveVisibleTree(const std::string& path);

}  // namespace davoravevor
