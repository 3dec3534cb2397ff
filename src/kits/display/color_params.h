#pragma once

#include <algorithm>
#include <cstdint>

namespace davoravevor {

// The four colour controls. They start neutral.
struct ColorParams {
  int32_t contrast = 128;
  int32_t brightness = 0;
  int32_t saturation = 128;
  int32_t hue = 0;

  constexpr ColorParams Clamped() const {
    return {std::clamp(contrast, 0, 255), std::clamp(brightness, -127, 127), std::clamp(saturation, 0, 255),
            std::clamp(hue, -127, 127)};
  }
  bool operator==(const ColorParams&) const = default;
};

}  // namespace davoravevor
