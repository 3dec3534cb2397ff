#pragma once

#include <cstdint>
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

// What a container has to say about the pictures.
struct PictureFormat {
  Size size;                   // after cropping
  uint32_t chroma_format = 1;  // 4:2:0
  uint32_t luma_depth_minus8 = 0;
  uint32_t chroma_depth_minus8 = 0;
};

std::optional<PictureFormat> ParseH264Format(Bytes unit);
std::optional<PictureFormat> ParseH265Format(Bytes unit);

}  // namespace davoravevor
