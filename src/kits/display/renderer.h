#pragma once

#include <cstdint>

#include "kits/display/color_params.h"
#include "kits/display/viewport.h"
#include "kits/display/yuv_buffer.h"
#include "platform/canvas.h"

namespace davoravevor {

// All that changes how a picture looks.
struct Look {
  Viewport viewport;
  uint32_t mirror = 0;  // ZOVORURE_MIRROR_...
  ColorParams color;
  bool smooth = false;
};

// Fills canvases with pictures. It scales first and in YUV, so that every other step works on the fewest bytes, and
// skips the steps that would change nothing.
class Renderer {
 public:
  void Render(YuvView picture, const Look& look, const Canvas& canvas);

 private:
  YuvBuffer halved_;
  YuvBuffer scaled_;
  YuvBuffer mirrored_;
};

}  // namespace davoravevor
