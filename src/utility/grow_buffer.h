#pragma once

#include <cstdint>
#include <memory>

#include "platform/bytes.h"

namespace davoravevor {

struct GrowBuffer {
  std::unique_ptr<uint8_t[]> data;
  int32_t capacity = 0;
  uint32_t used = 0;
};

// A buffer without room grows by the bytes and `extra`, rounded down to a multiple of four, so with an `extra` below 3
// they may still not fit. After a failure the buffer holds what it held.
bool AppendToGrowBuffer(Bytes bytes, GrowBuffer* buffer, uint32_t extra);

// Replaces `*buffer` and gives its size. After a failure that is 0, and the buffer is null.
int32_t AllocZeroed(std::unique_ptr<uint8_t[]>* buffer, int32_t size);

}  // namespace davoravevor
