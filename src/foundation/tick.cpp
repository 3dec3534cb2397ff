#include "foundation/tick.h"

#include <atomic>
#include <chrono>

namespace davoravevor {
namespace {

std::atomic<uint32_t (*)()> g_source = nullptr;

}  // namespace

uint32_t GetTickCount() {
  if (const auto source = g_source.load()) return source();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetTickSource(uint32_t (*source)()) {
  g_source = source;
}

}  // namespace davoravevor
