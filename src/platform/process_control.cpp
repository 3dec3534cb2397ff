#include "platform/process_control.h"

#include <linux/capability.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <limits>
#include <system_error>
#include <thread>

namespace davoravevor {
namespace {

// A child that nobody waits for stays in the process table, and SIGCHLD belongs to the host.
void CollectWhenEnded(pid_t child) {
  try {
    std::thread([child] {
      while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) continue;
    }).detach();
  } catch (const std::system_error&) {
    // The program runs all the same.
  }
}

}  // namespace

bool RaiseDebugCapabilities() {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, sets) != 0) return false;
  sets[0].effective |= sets[0].permitted & (CAP_TO_MASK(CAP_SYS_PTRACE) | CAP_TO_MASK(CAP_KILL));
  return syscall(SYS_capset, &header, sets) == 0 && (sets[0].effective & CAP_TO_MASK(CAP_SYS_PTRACE)) != 0;
}

bool EndProcess(uint32_t pid) {
  return pid != 0 && pid <= uint32_t{std::numeric_limits<pid_t>::max()} && kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

bool SpawnProcess(const std::string& path, std::vector<std::string> arguments) {
  if (arguments.empty()) return false;
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // The signals that the host blocks or ignores are its own affair.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  pid_t child = 0;
  int error = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  if (error == 0) {
    error = path.empty() ? posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ)
                         : posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);

  if (error == 0) CollectWhenEnded(child);
  return error == 0;
}

NamedMutex::NamedMutex() : socket_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}

NamedMutex::~NamedMutex() {
  if (socket_ >= 0) close(socket_);
}

// The name is an abstract socket address, which leaves no file behind. Nobody can connect, since nobody listens.
std::unique_ptr<NamedMutex> NamedMutex::Create(std::string_view name) {
  sockaddr_un address = {AF_UNIX, {}};
  static_assert(kMaxNameLength + 1 == sizeof address.sun_path);
  if (name.empty() || name.size() > kMaxNameLength) return nullptr;
  const size_t size = offsetof(sockaddr_un, sun_path) + 1 + name.copy(address.sun_path + 1, name.size());

  std::unique_ptr<NamedMutex> mutex(new NamedMutex);
  if (bind(mutex->socket_, reinterpret_cast<const sockaddr*>(&address), size) != 0) return nullptr;
  return mutex;
}

}  // namespace davoravevor
