#pragma once

#include <cstddef>
#include <optional>

#include "platform/bytes.h"
#include "platform/sps.h"

// Finds the sequence parameter set of a key frame, for the parsers of platform/sps.h.
namespace davoravevor {

inline constexpr size_t kStartCodeBytes = 4;

// Where the next 00 00 00 01 after the one at `from` begins. It counts only when a byte follows it.
std::optional<size_t> FindStartCode(Bytes data, size_t from);

// ParseH264Sps for a stream that begins with a start code and the set, and goes on with another unit.
std::optional<Size> ParseH264SpsFromStream(Bytes data);

}  // namespace davoravevor
