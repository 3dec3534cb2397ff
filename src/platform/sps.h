#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/bytes.h"
#include "platform/canvas.h"

// Reads what a container needs out of parameter sets and slice headers. A unit that ends too early or contradicts
// itself gives nothing.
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
  // The most pictures that may come before one in decoding order and after it in display order.
  uint32_t reorder_depth = 0;
};

// Neither standard lets a decoder hold more pictures.
constexpr uint32_t kMaxReorderDepth = 16;

std::optional<PictureFormat> ParseH264Format(Bytes unit);
std::optional<PictureFormat> ParseH265Format(Bytes unit);

// The order counts of H.265 pictures, which put them in display order, from their first slice segments in decoding
// order. Parameter sets are taken as they come.
class CH265OrderCount {
 public:
  void TakeSps(Bytes unit);
  void TakePps(Bytes unit);
  // Nothing for a unit that is no first slice segment, or whose parameter sets are unknown.
  std::optional<int> Count(Bytes unit);

 private:
  struct Sps {
    bool known = false;
    bool separate_planes = false;
    uint32_t order_count_bits = 0;
  };
  struct Pps {
    bool known = false;
    uint32_t sps = 0;
    bool output_flag = false;
    uint32_t extra_bits = 0;
  };

  std::array<Sps, 16> sps_;
  std::array<Pps, 64> pps_;
  int64_t previous_ = 0;  // the count of the last picture of the lowest temporal layer that others may refer to
  bool started_ = false;
};

}  // namespace davoravevor
