#pragma once

#include "video/colour.h"

// Conversions between planar 4:2:0 and packed formats. As with I420ToRgb24, a negative height turns the picture upside
// down, `out_width` is in pixels, and only whole blocks of 2 x 2 pixels are converted.
namespace davoravevor {

// The planes that a conversion writes. U and V have half of Y's stride.
struct I420Target {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  size_t y_stride;
};

// The rows of a packed source have no padding. 16-bit pixels have blue in the lowest bits.
void Rgb555ToI420(const I420Target& target, const uint8_t* source, Size size);
void Rgb565ToI420(const I420Target& target, const uint8_t* source, Size size);
// Blue, green and red bytes, stored bottom-up as in a BMP file.
void Rgb24ToI420(const I420Target& target, const uint8_t* source, Size size);
void Rgb32ToI420(const I420Target& target, const uint8_t* source, Size size);
// Y0 U Y1 V, and U Y0 V Y1.
void Yuy2ToI420(const I420Target& target, const uint8_t* source, Size size);
void UyvyToI420(const I420Target& target, const uint8_t* source, Size size);
// Y, U and V back to back.
void I420BufferToPlanes(const I420Target& target, const uint8_t* source, Size size);

void I420ToRgb555(uint8_t* out, size_t out_width, const YuvView& source);
void I420ToRgb565(uint8_t* out, size_t out_width, const YuvView& source);
void I420ToRgb32(uint8_t* out, size_t out_width, const YuvView& source);
void I420ToYuy2(uint8_t* out, size_t out_width, const YuvView& source);
void I420ToUyvy(uint8_t* out, size_t out_width, const YuvView& source);
void I420PlanesToBuffer(uint8_t* out, size_t out_width, const YuvView& source);

}  // namespace davoravevor
