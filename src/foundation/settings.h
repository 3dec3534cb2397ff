#pragma once

#include <atomic>
#include <cstdint>

#include "platform/module.h"

// Process-wide settings. Start-up and the setting exports write them; any thread may read them.
namespace davoravevor {

inline constinit std::atomic<ModuleHandle> g_hDllModule = nullptr;  // the configuration file stands beside it
inline constinit std::atomic<int32_t> g_nFixedDecoder = -1;         // 0 or 1 overrides the choice of H.264 decoder
inline constinit std::atomic<uint32_t> g_nWaterEnable = 0;
inline constinit std::atomic<double> g_dAudioGain = 1.0;
inline constinit std::atomic<uint32_t> g_nAecParam1 = 0;
inline constinit std::atomic<uint32_t> g_nAecParam2 = 109;
inline constinit std::atomic<uint32_t> g_nUseSpeex = 0;
inline constinit std::atomic<uint32_t> g_nUseDXVA2 = 1;

// Limits a gain to 1.0 .. 25.0. Not-a-number gives 25.0.
double ClampAudioGain(double gain);

}  // namespace davoravevor
