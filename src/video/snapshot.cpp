#include "video/snapshot.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>

#include "platform/jpeg.h"
#include "video/colour.h"

namespace davoravevor {
namespace {

constexpr size_t kPixelBytes = 3;
constexpr int kJpegQuality = 90;
constexpr char kJpegComment[] = "TooJpeg example image";

#pragma pack(push, 1)
struct BmpHead {
  char signature[2] = {'B', 'M'};
  uint32_t file_size = 0;
  uint16_t reserved[2] = {};
  uint32_t pixel_offset = 54;
  uint32_t info_size = 40;
  int32_t width = 0;
  int32_t height = 0;  // positive: the rows are stored bottom-up
  uint16_t planes = 1;
  uint16_t bits_per_pixel = 24;
  uint32_t compression = 0;
  uint32_t image_size = 0;
  uint32_t resolution[2] = {};
  uint32_t colours_used = 0;
  uint32_t important_colours = 0;
};
#pragma pack(pop)
static_assert(sizeof(BmpHead) == 54);

MutableBytes RowOf(const BgrImage& image, int row) {
  const size_t row_bytes = kPixelBytes * image.size.width;
  return image.pixels.subspan(row * row_bytes, row_bytes);
}

bool IsWhole(const BgrImage& image) {
  return !image.size.IsEmpty() && image.pixels.size() == kPixelBytes * image.size.GetArea();
}

// Creates or truncates a file, and has `fill` write it. A stream remembers its errors, so `fill` needn't.
template <typename Fill>
bool WriteWholeFile(const char* path, Fill fill) {
  std::FILE* file = path ? std::fopen(path, "wbe") : nullptr;
  if (!file) return false;
  const bool filled = fill(file) && !std::ferror(file);
  if (std::fclose(file) == 0 && filled) return true;

  // The path may be a link, and may lead to a device.
  std::error_code ignored;
  const std::filesystem::path written = std::filesystem::canonical(path, ignored);
  if (std::filesystem::is_regular_file(written, ignored)) std::filesystem::remove(written, ignored);
  return false;
}

void Write(std::FILE* file, Bytes bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), file);
}

void JpegOutputByte(void* file, uint8_t byte) {
  std::fputc(byte, static_cast<std::FILE*>(file));
}

}  // namespace

void FlipImage(const BgrImage& image) {
  for (int row = 0; row < image.size.height / 2; ++row) {
    std::ranges::swap_ranges(RowOf(image, row), RowOf(image, image.size.height - 1 - row));
  }
}

bool WriteBmpFile(const char* path, const BgrImage& image) {
  if (!IsWhole(image)) return false;
  constexpr uint8_t kZeros[3] = {};
  const Bytes row_padding(kZeros, image.size.width % 4);  // up to a multiple of four bytes
  const size_t file_size = sizeof(BmpHead) + image.pixels.size() + row_padding.size() * image.size.height;
  if (file_size > std::numeric_limits<uint32_t>::max()) return false;

  FlipImage(image);
  return WriteWholeFile(path, [&](std::FILE* file) {
    Write(file,
          BytesOf(BmpHead{
              .file_size = static_cast<uint32_t>(file_size), .width = image.size.width, .height = image.size.height}));
    for (int row = 0; row < image.size.height; ++row) {
      Write(file, RowOf(image, row));
      Write(file, row_padding);
    }
    return true;
  });
}

bool WriteJpegFile(const char* path, const BgrImage& image) {
  return IsWhole(image) && WriteWholeFile(path, [&](std::FILE* file) {
           return EncodeJpeg(JpegOutputByte, file, image.pixels.data(), image.size.width, image.size.height,
                             kJpegQuality, kJpegComment);
         });
}

bool SavePicture(const char* path, const YuvView& picture, ImageWriter write) {
  const size_t size = kPixelBytes * picture.size.GetArea();
  std::unique_ptr<uint8_t[]> pixels;
  try {
    pixels.reset(new uint8_t[size]);
  } catch (const std::bad_alloc&) {
    return false;
  }
  I420ToRgb24(pixels.get(), picture.size.width, picture);
  return write(path, {{pixels.get(), size}, picture.size});
}

}  // namespace davoravevor
