#include "kits/display/text_mask.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

namespace davoravevor {
namespace {

constexpr int kMaxSide = 8192;

constinit std::mutex g_font_mutex;  // cairo and fontconfig set up their shared caches on first use

using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

Context OpenContext(uint8_t* coverage, Size size, const char* face, Size font_size) {
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(coverage, CAIRO_FORMAT_A8, size.width, size.height, size.width);
  Context context(cairo_create(surface), cairo_destroy);
  cairo_surface_destroy(surface);
  cairo_select_font_face(context.get(), face, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, font_size.width, font_size.height);
  cairo_set_font_matrix(context.get(), &matrix);
  return context;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (const char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (c != '\r') {
      lines.back() += c;
    }
  }
  return lines;
}

// Empty when cairo refuses the text.
Size Measure(const std::vector<std::string>& lines, const char* face, Size font_size) {
  const Context context = OpenContext(nullptr, {}, face, font_size);
  double width = 0;
  for (const std::string& line : lines) {
    cairo_text_extents_t extents;
    cairo_text_extents(context.get(), line.c_str(), &extents);
    width = std::max(width, extents.x_bearing + extents.width);
  }
  cairo_font_extents_t font;
  cairo_font_extents(context.get(), &font);
  if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) return {};
  return {cairo_format_stride_for_width(CAIRO_FORMAT_A8, std::min<double>(std::ceil(width) + 1, kMaxSide)),
          static_cast<int>(std::min<double>(std::ceil(font.height) * lines.size() + 1, kMaxSide))};
}

}  // namespace

std::string_view LimitOsdText(std::string_view text) {
  if (text.size() <= ZOVORURE_OSD_MAX_BYTES) return text;
  size_t length = ZOVORURE_OSD_MAX_BYTES;
  while (length > ZOVORURE_OSD_MAX_BYTES - 3 && (text[length] & 0xC0) == 0x80) --length;
  return text.substr(0, length);
}

TextMask::TextMask(std::string_view text, const char* face, Size font_size) {
  const std::lock_guard guard(g_font_mutex);
  std::vector<std::string> lines = SplitLines(text);
  size_ = Measure(lines, face, font_size);
  if (size_.IsEmpty()) {
    for (std::string& line : lines)
      std::replace_if(
          line.begin(), line.end(), [](char c) { return c & 0x80; }, '?');
    size_ = Measure(lines, face, font_size);
  }

  coverage_.resize(size_.GetArea());
  const Context context = OpenContext(coverage_.data(), size_, face, font_size);
  cairo_font_extents_t font;
  cairo_font_extents(context.get(), &font);
  for (size_t i = 0; i < lines.size(); ++i) {
    cairo_move_to(context.get(), 0, std::round(font.ascent) + std::ceil(font.height) * i);
    cairo_show_text(context.get(), lines[i].c_str());
  }
}

void TextMask::Paint(const Canvas& canvas, int64_t left, int64_t top, uint32_t rgb) const {
  const int64_t right = std::min<int64_t>(left + size_.width, canvas.size.width);
  const int64_t bottom = std::min<int64_t>(top + size_.height, canvas.size.height);
  for (int64_t y = std::max<int64_t>(top, 0); y < bottom; ++y) {
    const uint8_t* const mask_row = &coverage_[(y - top) * size_.width];
    uint8_t* const row = canvas.GetRow(y);
    for (int64_t x = std::max<int64_t>(left, 0); x < right; ++x) {
      const unsigned alpha = mask_row[x - left];
      if (alpha == 0) continue;
      for (int channel = 0; channel < 3; ++channel) {
        uint8_t& value = row[x * Canvas::kPixelBytes + channel];
        value = ((rgb >> 8 * channel & 0xFF) * alpha + value * (255 - alpha) + 127) / 255;
      }
    }
  }
}

}  // namespace davoravevor
