/*
 * Sends debug text to the sink that was set or, without one, to standard error if the process is
 * being traced; otherwise the text is dropped. The sink is looked up anew for each call, so
 * SetDebugSink takes effect at once.
 */
#include "platform/debugger.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>

namespace davoravevor {
namespace {

std::atomic<DebugSink> g_sink = nullptr;

bool IsTraced() {
  std::ifstream status("/proc/self/status");
  int tracer = 0;
  for (std::string line; std::getline(status, line);) {
    // The kernel gives 0 here when nothing traces the process; a status file that can't be read
    // counts as that too.
    if (std::sscanf(line.c_str(), "TracerPid: %d", &tracer) == 1) break;
  }
  return tracer != 0;
}

void WriteToStandardError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

DebugSink CurrentSink() {
  if (const DebugSink sink = g_sink) return sink;
  static const bool traced = IsTraced();  // asked once: there is a debug line for every picture drawn
  return traced ? WriteToStandardError : nullptr;
}

}  // namespace

void SetDebugSink(DebugSink sink) {
  g_sink = sink;
}

bool HasDebugSink() {
  return CurrentSink() != nullptr;
}

void WriteToDebugger(std::string_view text) {
  if (const DebugSink sink = CurrentSink()) sink(text);
}

}  // namespace davoravevor
