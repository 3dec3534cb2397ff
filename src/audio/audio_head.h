#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>

#include "davoravevor/davoravevor.h"
#include "platform/bytes.h"

namespace davoravevor {

static_assert(sizeof(AudioHead) == 512);
static_assert(sizeof(AudioFrameHeader) == 12);

// A head from the host, which may leave out the reserved bytes but none of the fields.
inline std::optional<AudioHead> ParseAudioHead(Bytes bytes) {
  constexpr size_t kFieldBytes = offsetof(AudioHead, reserved);
  if (bytes.size() < kFieldBytes) return std::nullopt;
  AudioHead head = {};
  std::copy_n(bytes.begin(), kFieldBytes, MutableBytesOf(head).begin());
  return head;
}

}  // namespace davoravevor
