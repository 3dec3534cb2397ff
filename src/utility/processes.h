#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "davoravevor/davoravevor.h"
#include "platform/process_control.h"

// The machine's other processes. Names are compared without regard to case.
namespace davoravevor {

// Whether more than one process has the host program's file name. Also true when there is no telling.
bool IsAnotherInstanceRunning();
// Asks twice and waits a second after each yes, which lets an instance that is ending go.
bool ConfirmAnotherInstanceRunning();

// Null when another instance holds the name.
std::unique_ptr<NamedMutex> CreateSingleInstanceMutex(std::string_view name);

// By the program's file name.
std::vector<uint32_t> GetProcessIdsByName(std::string_view name);
std::optional<uint32_t> FindProcessIdByName(std::string_view name);

std::optional<std::string> GetProcessPathById(uint32_t pid);

// In wDay, wHour, wMinute and wSecond; the other fields are 0.
std::optional<SYSTEMTIME> GetProcessUptime(uint32_t pid);

// For the calling thread. False when it doesn't hold the privilege.
bool EnableDebugPrivilege();

bool KillProcessById(uint32_t pid);
// Ends every process that runs this file. Case is disregarded only when no file is spelled so, since another spelling
// may be another program. True when there was such a process and none was left running.
bool KillProcessesByPath(const std::string& path);

// No shell takes part. The command line, which begins with the program's name, is split at blanks outside double
// quotes, and \" is a plain quote. Without `application`, that name is looked for in PATH.
bool RunProcess(const std::string& application, std::string_view command_line);

// Starts the host program once more, without arguments. The caller goes on running.
bool RestartSelf();

// A service is a systemd unit of the system, named without ".service".
std::optional<std::string> GetServiceNameByPid(uint32_t pid);
// Its oldest process. Nothing for a service that doesn't run.
std::optional<uint32_t> GetServicePidByName(std::string_view name);

struct FILETIME {
  uint32_t dwLowDateTime;
  uint32_t dwHighDateTime;
};

constexpr uint64_t FileTimeToUInt64(const FILETIME& time) {
  return uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}

}  // namespace davoravevor
