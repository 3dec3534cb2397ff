#include "platform/process_table.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace davoravevor {
namespace {

namespace fs = std::filesystem;

std::atomic<const char*> g_root = nullptr;

fs::path Root() {
  const char* const root = g_root;
  return root ? root : "/proc";
}

fs::path EntryOf(uint32_t pid, const char* name) {
  return Root() / std::to_string(pid) / name;
}

std::string ReadUpToZero(uint32_t pid, const char* name) {
  std::ifstream file(EntryOf(pid, name));
  std::string text;
  std::getline(file, text, '\0');
  return text;
}

// Slices only group units, and a unit may have groups of its own below it. Further units below it mean that it is a
// manager itself, a user's or a container's, and what that runs is no service of the system.
std::optional<std::string> ServiceOf(const fs::path& group) {
  fs::path unit;
  for (const fs::path& step : group.relative_path()) {
    const fs::path kind = step.extension();
    if (unit.empty()) {
      if (kind != ".slice") unit = step;
    } else if (kind == ".slice" || kind == ".scope" || kind == ".service") {
      return std::nullopt;
    }
  }
  if (unit.extension() != ".service") return std::nullopt;
  return unit.stem();
}

}  // namespace

void SetProcessTableRoot(const char* root) {
  g_root = root;
}

uint32_t GetOwnProcessId() {
  return getpid();
}

std::optional<std::vector<uint32_t>> ListProcessIds() {
  std::vector<uint32_t> pids;
  std::error_code error;
  for (fs::directory_iterator entry(Root(), error), end; entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename();
    uint32_t pid = 0;
    if (std::from_chars(name.data(), name.data() + name.size(), pid).ec == std::errc()) pids.push_back(pid);
  }
  if (error || pids.empty()) return std::nullopt;  // empty where it isn't mounted
  std::ranges::sort(pids);
  return pids;
}

std::optional<std::string> ReadProcessImagePath(uint32_t pid) {
  constexpr std::string_view kDeleted = " (deleted)";
  std::error_code error;
  std::string path = fs::read_symlink(EntryOf(pid, "exe"), error);
  if (error) return std::nullopt;
  if (path.ends_with(kDeleted) && !fs::exists(path, error)) path.resize(path.size() - kDeleted.size());
  return path;
}

std::optional<std::string> ReadProcessName(uint32_t pid) {
  const auto image = ReadProcessImagePath(pid);
  std::string name = fs::path(image ? *image : ReadUpToZero(pid, "cmdline")).filename();
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<std::chrono::milliseconds> ReadProcessStartTime(uint32_t pid) {
  constexpr int kFieldsBetweenNameAndStart = 19;
  const std::string status = ReadUpToZero(pid, "stat");
  std::istringstream fields(status.substr(status.rfind(')') + 1));  // the name may hold spaces and brackets
  fields.imbue(std::locale::classic());
  std::string skipped;
  for (int i = 0; i < kFieldsBetweenNameAndStart; ++i) fields >> skipped;
  int64_t ticks = 0;
  if (!(fields >> ticks)) return std::nullopt;
  return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

std::chrono::milliseconds GetSystemUptime() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return std::chrono::milliseconds(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
}

std::optional<std::string> ReadProcessService(uint32_t pid) {
  std::ifstream groups(EntryOf(pid, "cgroup"));
  for (std::string id, controllers, group;
       std::getline(groups, id, ':') && std::getline(groups, controllers, ':') && std::getline(groups, group);) {
    if (!controllers.empty() && controllers != "name=systemd") continue;
    if (auto service = ServiceOf(group)) return service;
  }
  return std::nullopt;
}

}  // namespace davoravevor
