#include "platform/x_connection.h"

#include <gmock/gmock.h>
#include <unistd.h>

namespace davoravevor::test {
namespace {

// A server that dies between XCB's poll and its write can't be staged, so this writes to a closed pipe.
TEST(PipeSignalGuardDeathTest, SwallowsTheSignalOnlyWhileItLives) {
  std::signal(SIGPIPE, SIG_DFL);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  {
    const PipeSignalGuard outer;
    {
      const PipeSignalGuard inner;
      EXPECT_EQ(write(ends[1], "x", 1), -1);
    }
    EXPECT_EQ(write(ends[1], "x", 1), -1);
  }
  EXPECT_EXIT(_exit(write(ends[1], "x", 1)), testing::KilledBySignal(SIGPIPE), "");
}

}  // namespace
}  // namespace davoravevor::test
