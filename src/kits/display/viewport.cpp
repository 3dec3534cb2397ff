/*
 * Holds the shown region as shares of the picture and converts it to pixels on request. Zoom and
 * PanTo both move it through MoveBy, which stops it at the picture's edges.
 */
#include "kits/display/viewport.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "davoravevor/davoravevor.h"

namespace davoravevor {
namespace {

constexpr double kScale = ZOVORURE_VIEW_SCALE;

// The first pixel and the number of pixels along one axis.
std::pair<int, int> SpanOf(int length, double start, double extent, bool mirrored) {
  const int count = std::clamp<int>(std::lround(length * extent), std::min(2, length), length);
  // With length 1000, start 0.1 and extent 0.5, the span starts at 100, or at 400 when mirrored.
  const int first = std::lround(length * (mirrored ? 1 - start - extent : start));
  // Clearing the lowest bit can only lower the start, so the span still ends within the picture.
  return {std::clamp(first, 0, length - count) & ~1, count};
}

}  // namespace

void Viewport::Zoom(uint32_t percent, Point fixed) {
  const double before = extent_;
  extent_ = 100.0 / std::clamp<uint32_t>(percent, ZOVORURE_ZOOM_NONE, ZOVORURE_ZOOM_MAX);
  // Going from 100 to 200 percent around the middle moves the left edge by 0.5 * 0.5 = 0.25.
  MoveBy((before - extent_) * fixed.x / kScale, (before - extent_) * fixed.y / kScale);
}

bool Viewport::PanTo(Point point) {
  if (!grip_) return false;
  MoveBy(extent_ * (grip_->x / kScale - point.x / kScale), extent_ * (grip_->y / kScale - point.y / kScale));
  // The grip moves on even when MoveBy stopped at an edge, so dragging back takes effect at once.
  grip_ = point;
  return true;
}

void Viewport::MoveBy(double x, double y) {
  left_ = std::clamp(left_ + x, 0.0, 1 - extent_);
  top_ = std::clamp(top_ + y, 0.0, 1 - extent_);
}

Rect Viewport::GetRegion(Size picture, uint32_t mirror) const {
  const auto [x, width] = SpanOf(picture.width, left_, extent_, mirror & ZOVORURE_MIRROR_LEFT_RIGHT);
  const auto [y, height] = SpanOf(picture.height, top_, extent_, mirror & ZOVORURE_MIRROR_TOP_BOTTOM);
  return {{x, y}, {width, height}};
}

}  // namespace davoravevor
