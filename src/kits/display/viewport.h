#pragma once

#include <cstdint>
#include <optional>

#include "platform/canvas.h"

namespace davoravevor {

// Which region of a picture is shown. Points are in ZOVORURE_VIEW_SCALE steps across what is shown, so nothing here
// depends on the size of the picture or of the window.
class Viewport {
 public:
  // What lies under `fixed` stays there.
  void Zoom(uint32_t percent, Point fixed);

  void StartPan(Point point) { grip_ = point; }
  void StopPan() { grip_.reset(); }
  // Drags what lay under the previous point to this one. False when no pan is under way.
  bool PanTo(Point point);

  // The region in pixels, starting on even ones so that it cuts no chroma sample. Mirroring comes before the zoom.
  Rect GetRegion(Size picture, uint32_t mirror) const;

 private:
  void MoveBy(double x, double y);

  // As shares of the mirrored picture.
  double left_ = 0;
  double top_ = 0;
  double extent_ = 1;
  std::optional<Point> grip_;
};

}  // namespace davoravevor
