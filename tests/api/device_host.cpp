// A host that plays a recording into a window, with decoding on a device switched on or off, and prints how many
// pictures reached its picture callback. Arguments: the recording, the window and the switch.

#include <davoravevor/davoravevor.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  ZOVORURE_SetUseDXVA2(static_cast<uint32_t>(std::atoi(argv[3])));

  std::atomic<int> pictures = 0;
  std::atomic<bool> ended = false;
  PlayHandle* handle = nullptr;
  if (ZOVORURE_OpenPlayHandle(&handle) != 0 || ZOVORURE_OpenFile(handle, argv[1], 0) != 0) return 1;
  ZOVORURE_SetPlayWnd(handle, std::strtoull(argv[2], nullptr, 0));
  ZOVORURE_SetDecCallBack(handle, &pictures,
                          [](uint8_t*, uint32_t, uint8_t*, uint8_t*, uint32_t, uint32_t, uint32_t, uint64_t, uint32_t,
                             void* user) { ++*static_cast<std::atomic<int>*>(user); });
  ZOVORURE_SetEndCallBack(handle, &ended, [](uint32_t, void* user) { *static_cast<std::atomic<bool>*>(user) = true; });
  if (ZOVORURE_Play(handle) != 0) return 1;
  for (int waits = 0; !ended && waits < 3000; ++waits) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ZOVORURE_ClosePlayHandle(handle);
  std::printf("pictures: %d\n", pictures.load());
  return ended ? 0 : 1;
}
