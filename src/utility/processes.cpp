#include "utility/processes.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

#include "foundation/ascii.h"
#include "platform/process_table.h"

namespace davoravevor {
namespace {

template <typename Predicate>
std::vector<uint32_t> FindProcesses(Predicate matches) {
  auto pids = ListProcessIds().value_or(std::vector<uint32_t>());
  std::erase_if(pids, std::not_fn(matches));
  return pids;
}

bool IsNamed(const std::optional<std::string>& actual, std::string_view name) {
  return actual && EqualsIgnoringCase(*actual, name);
}

// Backslashes are ordinary, except that before a quote each pair is one, and an odd one makes the quote plain.
std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  bool in_word = false;
  bool quoted = false;
  size_t backslashes = 0;
  for (const char c : line) {
    if (!quoted && (c == ' ' || c == '\t')) {
      in_word = false;
    } else {
      std::string& word = std::exchange(in_word, true) ? words.back() : words.emplace_back();
      if (c == '"') word.resize(word.size() - (backslashes + 1) / 2);
      if (c == '"' && backslashes % 2 == 0) {
        quoted = !quoted;
      } else {
        word += c;
      }
    }
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  return words;
}

}  // namespace

bool IsAnotherInstanceRunning() {
  const auto name = ReadProcessName(GetOwnProcessId());
  return !name || GetProcessIdsByName(*name).size() != 1;  // none, not even we, when the table can't be read
}

bool ConfirmAnotherInstanceRunning() {
  for (int asked = 0; asked < 2; ++asked) {
    if (!IsAnotherInstanceRunning()) return false;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  return true;
}

std::unique_ptr<NamedMutex> CreateSingleInstanceMutex(std::string_view name) {
  return NamedMutex::Create(name);
}

std::vector<uint32_t> GetProcessIdsByName(std::string_view name) {
  return FindProcesses([&](uint32_t pid) { return IsNamed(ReadProcessName(pid), name); });
}

std::optional<uint32_t> FindProcessIdByName(std::string_view name) {
  const auto pids = GetProcessIdsByName(name);
  if (pids.empty()) return std::nullopt;
  return pids.front();
}

std::optional<std::string> GetProcessPathById(uint32_t pid) {
  return ReadProcessImagePath(pid);
}

std::optional<SYSTEMTIME> GetProcessUptime(uint32_t pid) {
  const auto start = ReadProcessStartTime(pid);
  if (!start) return std::nullopt;
  const int64_t seconds = std::max<int64_t>((GetSystemUptime() - *start) / std::chrono::seconds(1), 0);
  SYSTEMTIME uptime{};
  uptime.wDay = static_cast<uint16_t>(seconds / 86400);
  uptime.wHour = static_cast<uint16_t>(seconds / 3600 % 24);
  uptime.wMinute = static_cast<uint16_t>(seconds / 60 % 60);
  uptime.wSecond = static_cast<uint16_t>(seconds % 60);
  return uptime;
}

bool EnableDebugPrivilege() {
  return RaiseDebugCapabilities();
}

bool KillProcessById(uint32_t pid) {
  EnableDebugPrivilege();  // our own user's processes need none
  return EndProcess(pid);
}

bool KillProcessesByPath(const std::string& path) {
  std::error_code missing;
  const std::string file = std::filesystem::canonical(path, missing);
  const auto runs_it = [&](uint32_t pid) {
    const auto image = ReadProcessImagePath(pid);
    return missing ? IsNamed(image, path) : image == file;
  };
  auto pids = FindProcesses(runs_it);
  std::partition(pids.begin(), pids.end(), [](uint32_t pid) { return pid != GetOwnProcessId(); });  // we go last

  bool ended = !pids.empty();
  for (const uint32_t pid : pids) ended &= KillProcessById(pid) || !runs_it(pid);
  return ended;
}

bool RunProcess(const std::string& application, std::string_view command_line) {
  std::vector<std::string> arguments = SplitCommandLine(command_line);
  if (arguments.empty()) arguments.push_back(application);
  return SpawnProcess(application, std::move(arguments));
}

bool RestartSelf() {
  const auto path = ReadProcessImagePath(GetOwnProcessId());
  return path && SpawnProcess(*path, {*path});
}

std::optional<std::string> GetServiceNameByPid(uint32_t pid) {
  return ReadProcessService(pid);
}

std::optional<uint32_t> GetServicePidByName(std::string_view name) {
  const auto pids = FindProcesses([&](uint32_t pid) { return IsNamed(ReadProcessService(pid), name); });
  if (pids.empty()) return std::nullopt;
  const auto start = [](uint32_t pid) { return ReadProcessStartTime(pid).value_or(std::chrono::milliseconds::max()); };
  return std::ranges::min(pids, {}, start);
}

}  // namespace davoravevor
