#include "support/failing_allocations.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace {

std::atomic<size_t> g_limit = SIZE_MAX;

}  // namespace

// The linker sends the program's calls of operator new[] here (--wrap), which leaves the sanitizers' allocator alone.
extern "C" void* __real__Znam(size_t bytes);
extern "C" void* __wrap__Znam(size_t bytes) {
  if (bytes >= g_limit) throw std::bad_alloc();
  return __real__Znam(bytes);
}

namespace davoravevor::test {

FailingAllocations::FailingAllocations(size_t bytes) {
  g_limit = bytes;
}

FailingAllocations::~FailingAllocations() {
  g_limit = SIZE_MAX;
}

}  // namespace davoravevor::test
