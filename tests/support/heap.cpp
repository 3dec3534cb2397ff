/*
 * Asks the allocator in use, the sanitizer's or glibc's, how many bytes are allocated.
 */
#include "support/heap.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DAVORAVEVOR_SANITIZER_HEAP 1
#endif
#endif

#ifdef DAVORAVEVOR_SANITIZER_HEAP
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace davoravevor::test {

size_t HeapInUse() {
#ifdef DAVORAVEVOR_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 heap = mallinfo2();
  // Large blocks that malloc maps separately are counted only in hblkhd.
  return heap.uordblks + heap.hblkhd;
#endif
}

}  // namespace davoravevor::test
