#include "kits/display/renderer.h"

#include <libyuv/convert_argb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "davoravevor/davoravevor.h"

namespace davoravevor {
namespace {

constexpr ColorParams kNeutral;
constexpr int kMiddle = 128;  // of the range of a sample

uint8_t ToSample(int value) {
  return std::clamp(value, 0, 255);
}

YuvView Crop(const YuvView& picture, const Rect& region) {
  const ptrdiff_t x = region.origin.x, y = region.origin.y;
  const ptrdiff_t chroma = y / 2 * picture.uv_stride + x / 2;
  return {picture.y + y * picture.y_stride + x,
          picture.y_stride,
          picture.u + chroma,
          picture.v + chroma,
          picture.uv_stride,
          region.size};
}

void AdjustLuma(std::span<uint8_t> luma, const ColorParams& color) {
  if (color.contrast == kNeutral.contrast && color.brightness == kNeutral.brightness) return;
  std::array<uint8_t, 256> table;
  for (int i = 0; i < 256; ++i) {
    table[i] = ToSample((i - kMiddle) * color.contrast / kNeutral.contrast + kMiddle + color.brightness);
  }
  for (uint8_t& sample : luma) sample = table[sample];
}

// Hue turns the (U, V) vector and saturation stretches it.
void AdjustChroma(std::span<uint8_t> us, std::span<uint8_t> vs, const ColorParams& color) {
  if (color.saturation == kNeutral.saturation && color.hue == kNeutral.hue) return;
  constexpr int kFractionBits = 12;
  constexpr int kOffset = (kMiddle << kFractionBits) + (1 << (kFractionBits - 1));
  const double angle = color.hue * std::numbers::pi / 127;
  const double gain = (1 << kFractionBits) * static_cast<double>(color.saturation) / kNeutral.saturation;
  const int cosine = std::lround(gain * std::cos(angle));
  const int sine = std::lround(gain * std::sin(angle));
  for (size_t i = 0; i < us.size(); ++i) {
    const int u = us[i] - kMiddle, v = vs[i] - kMiddle;
    us[i] = ToSample((u * cosine - v * sine + kOffset) >> kFractionBits);
    vs[i] = ToSample((u * sine + v * cosine + kOffset) >> kFractionBits);
  }
}

}  // namespace

void Renderer::Render(YuvView picture, const Look& look, const Canvas& canvas) {
  picture = Crop(picture, look.viewport.GetRegion(picture.size, look.mirror));
  if (picture.size != canvas.size || look.color != kNeutral) {
    // libyuv's halving and its three quarters together take half the time of its three eighths (720p in a 4 x 4 grid).
    if (canvas.size.width * 8 == picture.size.width * 3 && canvas.size.height * 8 == picture.size.height * 3) {
      halved_.Scale(picture, {picture.size.width / 2, picture.size.height / 2}, look.smooth);
      picture = halved_.GetView();
    }
    scaled_.Scale(picture, canvas.size, look.smooth);
    AdjustLuma(scaled_.GetY(), look.color);
    AdjustChroma(scaled_.GetU(), scaled_.GetV(), look.color);
    picture = scaled_.GetView();
  }
  if (look.mirror & ZOVORURE_MIRROR_LEFT_RIGHT) {
    mirrored_.MirrorLeftRight(picture);
    picture = mirrored_.GetView();
  }
  const auto [width, height] = canvas.size;
  libyuv::I420ToARGB(picture.y, picture.y_stride, picture.u, picture.uv_stride, picture.v, picture.uv_stride,
                     canvas.pixels, canvas.GetStride(), width,
                     look.mirror & ZOVORURE_MIRROR_TOP_BOTTOM ? -height : height);
}

}  // namespace davoravevor
