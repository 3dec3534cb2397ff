// Loading, unloading and the process-wide settings.

#include "davoravevor/davoravevor.h"
#include "foundation/guarded.h"
#include "foundation/settings.h"
#include "platform/system.h"
#include "player/startup.h"

using namespace davoravevor;

namespace {

[[gnu::constructor]] void OnLoad() {
  Barrier([] { return DllMain(GetOwnModuleHandle(), LoadEvent::kProcessAttach); }, false);
}

[[gnu::destructor]] void OnUnload() {
  Barrier([] { return DllMain(GetOwnModuleHandle(), LoadEvent::kProcessDetach); }, false);
}

}  // namespace

int ZOVORURE_Initialize() {
  constexpr unsigned kOpenFiles = 2048;
  RaiseOpenFileLimit(kOpenFiles);
  return 0;
}

int ZOVORURE_UnInitialize() {
  return 0;
}

int ZOVORURE_SetWaterEable(uint32_t on) {
  g_nWaterEnable = on;
  return 0;
}

int ZOVORURE_SetAudioGain(double gain) {
  g_dAudioGain = ClampAudioGain(gain);
  return 0;
}

int ZOVORURE_SetAecParam(uint32_t first, uint32_t second) {
  g_nAecParam1 = first;
  g_nAecParam2 = second;
  return 0;
}

int ZOVORURE_SetUseSpeex(uint32_t on) {
  g_nUseSpeex = on;
  return 0;
}

int ZOVORURE_SetUseDXVA2(uint32_t on) {
  g_nUseDXVA2 = on;
  return 0;
}

int ZOVORURE_SetDDrawParam(uint32_t) {
  return 0;
}
