#include "utility/grow_buffer.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace davoravevor {

bool AppendToGrowBuffer(Bytes bytes, GrowBuffer* buffer, uint32_t extra) {
  const int64_t needed = buffer->used + std::ssize(bytes);
  std::unique_ptr<uint8_t[]> other;  // outlives the copy, since the bytes may lie in the buffer itself
  if (needed > buffer->capacity) {
    const int64_t capacity = (buffer->capacity + std::ssize(bytes) + extra) / 4 * 4;
    if (capacity < buffer->used || capacity > std::numeric_limits<int32_t>::max()) return false;
    AllocZeroed(&other, static_cast<int32_t>(capacity));
    if (!other) return false;
    std::copy_n(buffer->data.get(), buffer->used, other.get());
    std::swap(buffer->data, other);
    buffer->capacity = static_cast<int32_t>(capacity);
    if (needed > capacity) return false;
  }
  std::ranges::copy(bytes, buffer->data.get() + buffer->used);
  buffer->used = static_cast<uint32_t>(needed);
  return true;
}

int32_t AllocZeroed(std::unique_ptr<uint8_t[]>* buffer, int32_t size) {
  buffer->reset();
  if (size < 0) return 0;
  try {
    *buffer = std::make_unique<uint8_t[]>(size);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return size;
}

}  // namespace davoravevor
