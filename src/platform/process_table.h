#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the system tells about its processes. Each query gives nothing for a process that is gone or hidden from us.
namespace davoravevor {

// Lets a test stand in a folder of its own for /proc. Null restores that. The text must outlive its use.
void SetProcessTableRoot(const char* root);

uint32_t GetOwnProcessId();

// In rising order. Nothing when the table can't be read.
std::optional<std::vector<uint32_t>> ListProcessIds();

// The file that the process runs, also when that has since been deleted or replaced.
std::optional<std::string> ReadProcessImagePath(uint32_t pid);

// That file's name. Where the path is hidden, as for another user's process, the name that it was started under.
std::optional<std::string> ReadProcessName(uint32_t pid);

// Both since the system started.
std::optional<std::chrono::milliseconds> ReadProcessStartTime(uint32_t pid);
std::chrono::milliseconds GetSystemUptime();

// The system's service that the process belongs to: its systemd unit, without ".service".
std::optional<std::string> ReadProcessService(uint32_t pid);

}  // namespace davoravevor
