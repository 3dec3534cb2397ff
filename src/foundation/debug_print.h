#pragma once

namespace davoravevor {

// Writes one line of up to 510 characters to the debugger. Costs next to nothing when none is attached.
void DebugPrint(const char* format, ...);

}  // namespace davoravevor
