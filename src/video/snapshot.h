#pragma once

#include <cstdint>

#include "platform/bytes.h"
#include "platform/yuv_view.h"

// Pictures as files. True means that the whole file was written; after a failed write the file is removed.
namespace davoravevor {

// Top-down rows of blue, green and red bytes, without padding.
struct BgrImage {
  MutableBytes pixels;
  Size size;
};

// Turns the image upside down.
void FlipImage(const BgrImage& image);

// A 24-bit BMP file. It leaves the image flipped, as the file stores it.
bool WriteBmpFile(const char* path, const BgrImage& image);
bool WriteJpegFile(const char* path, const BgrImage& image);

using ImageWriter = bool (*)(const char* path, const BgrImage& image);

// Converts a picture of even size and hands it to one of the two above.
bool SavePicture(const char* path, const YuvView& picture, ImageWriter write);

}  // namespace davoravevor
