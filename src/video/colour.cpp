/*
 * Builds the lookup tables for converting YUV samples to RGB, and applies them to three-byte
 * pixels through ConvertToRgb.
 */
#include "video/colour.h"

namespace davoravevor {
namespace {

// A luma sample of 235 gives (235 - 16) * 9535 = 2088165, and ClampChannel shifts that down to
// 254.
std::array<int32_t, 256> MakeTable(int32_t zero, int32_t factor) {
  std::array<int32_t, 256> table;
  for (int32_t sample = 0; sample < 256; ++sample) table[sample] = (sample - zero) * factor;
  return table;
}

}  // namespace

const YuvTables& InitYuvTables() {
  static const YuvTables tables = {
      .y = MakeTable(16, 9535),         // 1.164
      .v_to_r = MakeTable(128, 13074),  // 1.596
      .u_to_g = MakeTable(128, 3203),   // 0.391
      .v_to_g = MakeTable(128, 6660),   // 0.813
      .u_to_b = MakeTable(128, 16531),  // 2.018
  };
  return tables;
}

void I420ToRgb24(uint8_t* out, size_t out_width, const YuvView& source) {
  ConvertToRgb<BgrWriter<3>>(out, out_width, source);
}

}  // namespace davoravevor
