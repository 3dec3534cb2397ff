#pragma once

#include <optional>

#include "platform/bytes.h"
#include "platform/canvas.h"

// Reads the picture size out of sequence parameter sets. A set that ends too early or contradicts itself gives nothing.
namespace davoravevor {

// Removes the 03 of every 00 00 03 in place, and gives what is left.
MutableBytes RemoveEmulationBytes(MutableBytes unit);

// The size after cropping, from a NAL unit without its start code.
std::optional<Size> ParseH264Sps(Bytes unit);

// The coded size, before the conformance window, from a NAL unit without its start code. Luma and chroma must have one
// depth.
std::optional<Size> ParseH265Sps(Bytes unit);
// The same after the conformance window.
std::optional<Size> ParseH265CroppedSize(Bytes unit);

}  // namespace davoravevor
