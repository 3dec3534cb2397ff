#pragma once

#include <cstdint>

namespace davoravevor {

// Milliseconds on a steady clock. The count wraps after 49.7 days, so only differences mean anything.
uint32_t GetTickCount();

// Lets a test drive the tick count. Null restores the steady clock.
void SetTickSource(uint32_t (*source)());

constexpr bool IsTickElapsedAt(uint32_t start, uint32_t now, uint32_t ms) {
  return now - start >= ms;
}

inline bool IsTickElapsed(uint32_t start, uint32_t ms) {
  return IsTickElapsedAt(start, GetTickCount(), ms);
}

}  // namespace davoravevor
