#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace davoravevor {

// Puts the capabilities to inspect and to end other users' processes into effect for the calling thread, as far as
// it holds them. True when it may now inspect.
bool RaiseDebugCapabilities();

// Ends one process outright. An id that would stand for a group of processes is refused.
bool EndProcess(uint32_t pid);

// Starts a program with our environment, working folder and standard streams, but no other open file, and collects
// it when it ends. `arguments` begin with the name that it runs under. An empty `path` looks that name up in PATH.
bool SpawnProcess(const std::string& path, std::vector<std::string> arguments);

// A name that one owner at a time holds among all users' processes. It goes away with its owner, even in a crash.
class NamedMutex {
 public:
  static constexpr size_t kMaxNameLength = 107;

  // Null when the name is held already, empty or too long.
  static std::unique_ptr<NamedMutex> Create(std::string_view name);

  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;
  ~NamedMutex();

 private:
  NamedMutex();

  const int socket_;
};

}  // namespace davoravevor
