#pragma once

#include <cstddef>

namespace davoravevor {

inline constexpr size_t kMaxDebugLine = 510;  // characters

// Writes one line to the debugger, cut at kMaxDebugLine. Costs next to nothing when none is attached.
void DebugPrint(const char* format, ...);

inline constexpr auto& DebugPrintA = DebugPrint;

}  // namespace davoravevor
