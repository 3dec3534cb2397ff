/*
 * Makes test clips by running ffmpeg on a generated source, and decodes streams with ffmpeg into
 * pictures to compare a player's output with. MakeClip gets the encoded bytes and a list of
 * packets from one run, and cuts the bytes into frames by the list's sizes. NumberingFilter and
 * ReadNumber are a pair: one paints the frame number into the picture and the other reads it back,
 * so they must agree on the squares' size and bit order.
 */
#include "support/video_clip.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "support/files.h"
#include "support/process.h"

namespace davoravevor::test {
namespace {

using std::to_string;

constexpr int kNumberSquare = 16;  // the side of a bit's square in NumberingFilter

// Rounds up, as 4:2:0 chroma does for odd sides: 175 gives 88.
int Half(int side) {
  return (side + 1) / 2;
}

std::vector<uint8_t> CopyPlane(const uint8_t* plane, size_t stride, int width, int height) {
  std::vector<uint8_t> rows;
  rows.reserve(static_cast<size_t>(width) * height);
  // The stride may exceed the width. Leaving out the padding makes planes from different decoders
  // comparable.
  for (int row = 0; row < height; ++row, plane += stride) rows.insert(rows.end(), plane, plane + width);
  return rows;
}

// Sources draw only even sizes, so the picture is made a little larger and cut.
std::string SourceFilter(const ClipOptions& options) {
  // A source that already has options gets the further ones after a colon, and a bare name needs
  // "=" first. A width of 175 is drawn as 176 and cropped at the end.
  return options.source + (options.source.find('=') == std::string::npos ? "=" : ":") +
         "s=" + to_string(Half(options.width) * 2) + "x" + to_string(Half(options.height) * 2) +
         ":r=" + to_string(options.fps) + "," + options.filter + ",format=" + options.pixel_format +
         ",crop=" + to_string(options.width) + ":" + to_string(options.height) + ":0:0";
}

std::string EncoderParams(const ClipOptions& options) {
  // The encoder's own choices of scene cuts and B-frames are switched off, so that the frame
  // pattern follows from the options.
  std::string params = "scenecut=0:b-adapt=0:open-gop=0:keyint=" + to_string(options.gop) +
                       ":bframes=" + to_string(options.b_frames) + ":slices=" + to_string(options.slices);
  params += options.codec == ClipCodec::kH265 ? ":log-level=error:info=0:pools=2:frame-threads=1" : ":threads=1";
  // The caller's parameters come last, so that they can override those above.
  return options.encoder_params.empty() ? params : params + ":" + options.encoder_params;
}

}  // namespace

std::vector<uint8_t> VideoClip::Stream() const {
  std::vector<uint8_t> stream;
  for (const ClipFrame& frame : frames) stream.insert(stream.end(), frame.data.begin(), frame.data.end());
  return stream;
}

VideoClip MakeClip(const ClipOptions& options) {
  const TempDir dir;
  const std::string encoder = options.codec == ClipCodec::kH265 ? "x265" : "x264";
  // The tee muxer writes the same packets to both files, so the sizes in the list fit the stream
  // exactly.
  OutputOf({"ffmpeg",
            "-v",
            "error",
            "-f",
            "lavfi",
            "-i",
            SourceFilter(options),
            "-map",
            "0",
            "-frames:v",
            to_string(options.frames),
            "-c:v",
            "lib" + encoder,
            "-preset",
            "superfast",
            "-" + encoder + "-params",
            EncoderParams(options),
            "-f",
            "tee",
            "[f=data]" + dir / "stream" + "|[f=framecrc]" + dir / "packets"});

  const std::vector<uint8_t> stream = ReadFile(dir / "stream");
  auto position = stream.begin();
  VideoClip clip{options, {}};
  std::istringstream packets(ReadTextFile(dir / "packets"));
  for (std::string line; std::getline(packets, line);) {
    int shown = 0, size = 0;
    unsigned flags = 1;  // listed only when they aren't those of a key frame
    // Takes the presentation time, the size and, if listed, the flags. Header lines begin with "#"
    // and match nothing, so they are skipped. Two matches are enough, since the flags may be
    // absent.
    if (std::sscanf(line.c_str(), "0, %*d, %d, %*d, %d, %*x, F=%x", &shown, &size, &flags) < 2) continue;
    // Packets are listed in stream order, so each begins where the one before it ended. Its time
    // counts pictures, which makes it the place in display order.
    clip.frames.push_back({{position, position + size},
                           (flags & 1) != 0,
                           shown,
                           options.first_stamp + uint64_t{1'000'000} * shown / options.fps});
    position += size;
  }
  if (std::ssize(clip.frames) != options.frames) throw std::runtime_error("ffmpeg gave another number of frames");
  return clip;
}

std::string NumberingFilter() {
  // Commas inside an expression are escaped from the filter graph.
  const std::string square = to_string(kNumberSquare);
  // Square k along the top is white when bit k of the frame number is set, and black otherwise.
  // Frame 5 has squares 0 and 2 white. Below the squares the luma stays as it was, and the chroma
  // is untouched everywhere.
  return "geq=lum=if(lt(Y\\," + square + ")\\,255*mod(floor(N/pow(2\\,floor(X/" + square +
         ")))\\,2)\\,lum(X\\,Y)):cb=cb(X\\,Y):cr=cr(X\\,Y)";
}

int ReadNumber(const uint8_t* luma, size_t stride, int bits) {
  const uint8_t* middle_row = luma + stride * (kNumberSquare / 2);
  int number = 0;
  for (int bit = 0; bit < bits; ++bit) {
    // Looks at the centre of each square, at columns 8, 24, 40 and so on, where compression blurs
    // least. The threshold halfway tolerates changed levels. The picture has to be at least 16
    // times `bits` wide.
    if (middle_row[bit * kNumberSquare + kNumberSquare / 2] >= 128) number |= 1 << bit;
  }
  return number;
}

Picture Picture::FromPlanes(const uint8_t* y, size_t y_stride, const uint8_t* u, const uint8_t* v, size_t uv_stride,
                            int width, int height) {
  return {width, height, CopyPlane(y, y_stride, width, height), CopyPlane(u, uv_stride, Half(width), Half(height)),
          CopyPlane(v, uv_stride, Half(width), Half(height))};
}

size_t Picture::Hash() const {
  size_t hash = width;
  for (const std::vector<uint8_t>* plane : {&y, &u, &v}) {
    // Multiplying between the planes makes their order count, so swapped chroma planes give
    // another hash. std::hash is only sure to repeat within one run of a program, so these values
    // aren't for storing.
    hash = hash * 31 + std::hash<std::string_view>()({reinterpret_cast<const char*>(plane->data()), plane->size()});
  }
  return hash;
}

std::ostream& operator<<(std::ostream& out, const Picture& picture) {
  return out << picture.width << 'x' << picture.height << " #" << picture.Hash();
}

std::vector<Picture> ReferencePictures(const VideoClip& clip) {
  const TempDir dir;
  // A raw stream has no container to name its codec, so the extension tells ffmpeg.
  const std::string path = dir / (clip.options.codec == ClipCodec::kH265 ? "clip.hevc" : "clip.h264");
  WriteFile(path, clip.Stream());
  return ReferencePictures(path);
}

std::vector<Picture> ReferencePictures(const std::string& path) {
  // The error rate of 1 lets ffmpeg succeed on damaged streams, and passthrough keeps it from
  // repeating or dropping pictures to even out their times.
  std::istringstream in(OutputOf({"ffmpeg", "-v", "error", "-max_error_rate", "1", "-threads", "1", "-i", path,
                                  "-vsync", "passthrough", "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", "-"}));
  std::string line;
  std::getline(in, line);
  int width = 0, height = 0;
  // Without any output the size stays 0 by 0, and the loop below finds no pictures.
  std::sscanf(line.c_str(), "YUV4MPEG2 W%d H%d", &width, &height);

  const auto read_plane = [&](size_t size) {
    std::vector<uint8_t> plane(size);
    in.read(reinterpret_cast<char*>(plane.data()), std::ssize(plane));
    return plane;
  };
  const size_t chroma = Half(width) * Half(height);
  std::vector<Picture> pictures;
  while (std::getline(in, line)) {
    // The line just read is the frame's header, and the planes follow it directly. Braces evaluate
    // their elements from left to right, which the order of these reads depends on; parentheses
    // wouldn't.
    pictures.push_back({width, height, read_plane(width * height), read_plane(chroma), read_plane(chroma)});
  }
  return pictures;
}

std::vector<size_t> HashesOf(std::span<const Picture> pictures) {
  std::vector<size_t> hashes;
  for (const Picture& picture : pictures) hashes.push_back(picture.Hash());
  return hashes;
}

}  // namespace davoravevor::test
