#include <gmock/gmock.h>

#include <cstdlib>

#include "support/files.h"

// Every test starts without a display or a sound card and with an empty home, wherever it is run.
int main(int argc, char** argv) {
  const davoravevor::test::TempDir home;
  for (const char* name : {"HOME", "XDG_RUNTIME_DIR"}) setenv(name, home.path().c_str(), 1);
  for (const char* name : {"DISPLAY", "XDG_STATE_HOME", "XDG_CONFIG_HOME"}) unsetenv(name);
  setenv("PULSE_SERVER", ("unix:" + home / "absent").c_str(), 1);  // with none named, a client may start one
  davoravevor::test::WriteFile(home / ".asoundrc", "pcm.!default { type hw; card \"absent\" }\n");

  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
