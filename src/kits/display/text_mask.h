#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "davoravevor/davoravevor.h"
#include "platform/canvas.h"

namespace davoravevor {

// As much of a UTF-8 text as an on-screen text may hold, cut between two characters.
std::string_view LimitOsdText(std::string_view text);

// The shape of a text, laid out once so that putting it on each picture is only a blend.
class TextMask {
 public:
  // Lines end at '\n'. In a text that isn't UTF-8, the bytes outside ASCII show as '?'. The font's size is that of
  // its em square in pixels.
  TextMask(std::string_view text, const char* face, Size font_size);

  // `rgb` is 0xRRGGBB. What falls outside the canvas is left out.
  void Paint(const Canvas& canvas, int64_t left, int64_t top, uint32_t rgb) const;

 private:
  std::vector<uint8_t> coverage_;
  Size size_;  // the width is the stride too
};

// Where the top of a text lies in an area of this height, for a ZOVORURE_ANCHOR_... value.
constexpr int64_t TopOfText(uint32_t y, uint32_t anchor, int height) {
  return anchor == ZOVORURE_ANCHOR_BOTTOM ? int64_t{height} - y : y;
}

// Turns a colour with red in the lowest byte into 0xRRGGBB.
constexpr uint32_t RgbOfColorRef(uint32_t color) {
  return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

}  // namespace davoravevor
