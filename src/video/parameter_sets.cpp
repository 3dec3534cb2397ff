#include "video/parameter_sets.h"

#include <algorithm>
#include <array>

namespace davoravevor {

std::optional<size_t> FindStartCode(Bytes data, size_t from) {
  constexpr std::array<uint8_t, kStartCodeBytes> kStartCode = {0, 0, 0, 1};
  for (size_t at = from + kStartCodeBytes; at + kStartCodeBytes < data.size(); ++at) {
    if (std::ranges::equal(data.subspan(at, kStartCodeBytes), kStartCode)) return at;
  }
  return std::nullopt;
}

std::optional<Size> ParseH264SpsFromStream(Bytes data) {
  const auto end = FindStartCode(data, 0);
  return end ? ParseH264Sps(data.first(*end).subspan(kStartCodeBytes)) : std::nullopt;
}

}  // namespace davoravevor
