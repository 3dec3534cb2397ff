#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace davoravevor::test {

using Command = std::vector<std::string>;

// A program that runs beside the test and never outlives it.
class ChildProcess {
 public:
  // Its output and its errors go to these files.
  explicit ChildProcess(const Command& command, const std::string& out_path = "/dev/null",
                        const std::string& err_path = "/dev/null");
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Stop(); }

  pid_t pid() const { return pid_; }

  // Both give the exit code, or 128 and the number of the signal that ended it.
  int Wait();
  int Stop(int signal = 15);

 private:
  pid_t pid_ = 0;
  int status_ = 0;
};

struct CommandResult {
  int status;
  std::string out;
  std::string err;
};

CommandResult RunCommand(const Command& command);

// The output of a command that has to succeed; throws with its errors when it doesn't.
std::string OutputOf(const Command& command);

}  // namespace davoravevor::test
