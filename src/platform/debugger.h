#pragma once

#include <string_view>

namespace davoravevor {

using DebugSink = void (*)(std::string_view text);

// Sends debugger output to `sink`. Null restores the default: standard error when the process was started under a
// debugger, nowhere otherwise.
void SetDebugSink(DebugSink sink);

// Whether anybody reads debugger output, so that callers can skip formatting it.
bool HasDebugSink();

void WriteToDebugger(std::string_view text);

}  // namespace davoravevor
