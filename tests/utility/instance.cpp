// A program for the process tests to copy, start and end. With no argument it says that it was started.

#include <unistd.h>

#include <iostream>
#include <string_view>

#include "utility/executable.h"
#include "utility/processes.h"

int main(int argc, char** argv) {
  using namespace davoravevor;
  const std::string_view task = argc > 1 ? argv[1] : "";
  if (task == "confirm") return ConfirmAnotherInstanceRunning();
  if (task == "restart") return !RestartSelf();

  const auto mutex = argc > 2 ? CreateSingleInstanceMutex(argv[2]) : nullptr;
  std::cout << "started " << GetExeBaseNameA() << ' ' << GetExeFileVersionA().value_or("") << std::endl;
  if (task == "wait") pause();
  return 0;
}
