#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "davoravevor/davoravevor.h"

// Video that the ffmpeg command line encodes and decodes. Everything here throws when ffmpeg fails.
namespace davoravevor::test {

enum class ClipCodec { kH264, kH265 };

struct ClipOptions {
  ClipCodec codec = ClipCodec::kH264;
  int width = 320;
  int height = 240;
  int frames = 10;
  int gop = 5;
  int slices = 1;
  int b_frames = 0;
  int fps = 25;
  uint64_t first_stamp = 1'000'000;
  std::string source = "testsrc2";  // a source filter, such as "color=c=red"; no two pictures of the default are alike
  std::string filter = "null";      // what the source's pictures go through
  std::string pixel_format = "yuv420p";
  std::string encoder_params = "";  // more settings for x264 or x265, such as "open-gop=1"
};

// One Annex B access unit. A key frame begins with its parameter sets.
struct ClipFrame {
  std::vector<uint8_t> data;
  bool key = false;
  int display_index = 0;  // differs from its place in the clip only with B-frames
  uint64_t stamp = 0;     // when it is to be shown

  uint32_t type() const { return key ? ZOVORURE_FRAME_I : ZOVORURE_FRAME_P; }
};

struct VideoClip {
  ClipOptions options;
  std::vector<ClipFrame> frames;  // in decoding order

  // The frames back to back.
  std::vector<uint8_t> Stream() const;
};

VideoClip MakeClip(const ClipOptions& options = {});

// A filter that writes each picture's number in display order into its top 16 rows, as a square of 16 pixels for each
// bit across the picture's width, white for a set bit, with the lowest bit on the left.
std::string NumberingFilter();
// The number that NumberingFilter wrote into a picture's luma plane, from its lowest `bits`. The picture has to be at
// least 16 pixels wide for each.
int ReadNumber(const uint8_t* luma, size_t stride, int bits = 8);

// An 8-bit 4:2:0 picture without padding. The chroma planes of an odd size are rounded up.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> y, u, v;

  // The arguments stand as in a DecCallBack.
  static Picture FromPlanes(const uint8_t* y, size_t y_stride, const uint8_t* u, const uint8_t* v, size_t uv_stride,
                            int width, int height);

  size_t Hash() const;
  bool operator==(const Picture&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Picture& picture);

// ffmpeg's pictures of a clip, or of any file whose pictures have one size, in display order.
std::vector<Picture> ReferencePictures(const VideoClip& clip);
std::vector<Picture> ReferencePictures(const std::string& path);

std::vector<size_t> HashesOf(std::span<const Picture> pictures);

}  // namespace davoravevor::test
