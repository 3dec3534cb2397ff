/*
 * Starts programs with fork and exec and collects their exit status. RunCommand sends both outputs
 * to files in a temporary directory and reads them after the program has ended, so a long output
 * can't block it on a full pipe.
 */
#include "support/process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "support/files.h"

namespace davoravevor::test {

ChildProcess::ChildProcess(const Command& command, const std::string& out_path, const std::string& err_path) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("can't start " + command.front());
  if (pid_ > 0) return;

  // The kernel keeps this setting across execvp, so the program is killed even when the test
  // crashes and no destructor runs.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // dup2 clears the close-on-exec flag on the copy, so the standard streams stay open in the
  // program while the descriptors opened here close.
  dup2(open("/dev/null", O_RDONLY | O_CLOEXEC), STDIN_FILENO);
  dup2(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), STDOUT_FILENO);
  dup2(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), STDERR_FILENO);
  execvp(argv[0], argv.data());
  // Reached only when execvp failed. _exit skips the exit handlers and buffers inherited from the
  // parent.
  _exit(127);
}

int ChildProcess::Wait() {
  // A child can be reaped only once, so later calls give the remembered status.
  if (pid_ == 0) return status_;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) continue;
  pid_ = 0;
  return status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int ChildProcess::Stop(int signal) {
  // With a pid of 0, kill would signal the test's whole process group.
  if (pid_ != 0) kill(pid_, signal);
  return Wait();
}

CommandResult RunCommand(const Command& command) {
  const TempDir dir;
  const int status = ChildProcess(command, dir / "out", dir / "err").Wait();
  return {status, ReadTextFile(dir / "out"), ReadTextFile(dir / "err")};
}

std::string OutputOf(const Command& command) {
  CommandResult result = RunCommand(command);
  if (result.status != 0) {
    throw std::runtime_error(command.front() + " ended with " + std::to_string(result.status) + ": " + result.err);
  }
  return std::move(result.out);
}

}  // namespace davoravevor::test
