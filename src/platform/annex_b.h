#pragma once

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/bytes.h"

// The byte stream of H.264 and H.265: units, each behind a start code of three or four bytes.
namespace davoravevor {

// Gives the units in turn, without their start codes and without the zeros that may pad them. Empty units are passed
// over. Some recorders put a length where a frame's first start code belongs, in either byte order.
class AnnexBReader {
 public:
  explicit AnnexBReader(Bytes stream) : rest_(stream) {
    constexpr size_t kLengthBytes = sizeof(uint32_t);
    const Bytes lead = TakeUpToStartCode();
    if (lead.size() <= kLengthBytes || lead[kLengthBytes] == 0) return;
    const auto length = Load<uint32_t>(lead);
    if (std::min(length, __builtin_bswap32(length)) <= stream.size()) rest_ = stream.subspan(kLengthBytes);
  }

  std::optional<Bytes> Next() {
    while (!rest_.empty()) {
      Bytes unit = TakeUpToStartCode();
      while (!unit.empty() && unit.back() == 0) unit = unit.first(unit.size() - 1);
      if (!unit.empty()) return unit;
    }
    return std::nullopt;
  }

 private:
  // Looks for the 01 of 00 00 01, since memchr is far quicker than a loop and the byte is rare in coded pictures.
  Bytes TakeUpToStartCode() {
    const Bytes bytes = rest_;
    for (size_t i = 2; i < bytes.size(); ++i) {
      const void* one = std::memchr(bytes.data() + i, 1, bytes.size() - i);
      if (!one) break;
      i = static_cast<const uint8_t*>(one) - bytes.data();
      if (bytes[i - 1] != 0 || bytes[i - 2] != 0) continue;
      rest_ = bytes.subspan(i + 1);
      return bytes.first(i - 2);
    }
    rest_ = {};
    return bytes;
  }

  Bytes rest_;
};

}  // namespace davoravevor
