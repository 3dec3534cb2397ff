#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/bytes.h"
#include "platform/canvas.h"

// Reads the picture size out of sequence parameter sets. A set that ends too early or contradicts itself gives nothing.
namespace davoravevor {

inline constexpr size_t kStartCodeBytes = 4;

// Where the next 00 00 00 01 after the one at `from` begins. It counts only when a byte follows it.
std::optional<size_t> FindStartCode(Bytes data, size_t from);

// Removes the 03 of every 00 00 03 in place, and gives what is left.
MutableBytes RemoveEmulationBytes(MutableBytes unit);

// The size after cropping, from a NAL unit without its start code.
std::optional<Size> ParseH264Sps(Bytes unit);

// The same from a stream that begins with a start code and the set, and goes on with another unit.
std::optional<Size> ParseH264SpsFromStream(Bytes data);

// The coded size, before the conformance window, from a NAL unit without its start code. Luma and chroma must have one
// depth.
std::optional<Size> ParseH265Sps(Bytes unit);

}  // namespace davoravevor
