#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "recfile/rec_file.h"

// Recordings put together byte by byte, without the library's structs, so that they can judge those.
namespace davoravevor::test {

using Blob = std::vector<uint8_t>;

inline constexpr uint32_t kI = 0x63643000;
inline constexpr uint32_t kP = 0x63643100;
inline constexpr uint32_t kAudio = 0x62773100;
inline constexpr uint32_t kUser = 0x63643900;
inline constexpr uint64_t kSecond = 1000000;
inline constexpr size_t kIndexOffsetField = 0x44;
inline constexpr size_t kDataOffsetField = 0x48;

struct Frame {
  bool operator==(const Frame&) const = default;

  uint32_t type;
  uint64_t stamp;
  Blob payload;
};
using Frames = std::vector<Frame>;

void PrintTo(const Frame& frame, std::ostream* out);

Blob Noise(size_t length, unsigned seed = 1);
Blob operator+(Blob a, const Blob& b);
Blob Le32(uint32_t value);
Blob Le64(uint64_t value);
void Overwrite(Blob* bytes, size_t position, const Blob& with);

// A head and the payload, without padding.
Blob Framed(const Frame& frame);

// Groups of pictures from 10 s on, ten pictures a second with sound behind each, and user data in every group.
Frames Clip(int groups, int pictures_per_group, size_t picture_bytes);

struct Recording {
  Recording(const Frames& frames, bool indexed);

  Blob bytes;
  std::vector<size_t> positions;  // of the frames' records
  size_t end_of_records;
};

Frame ToFrame(const RecFrame& frame);
Frames ReadAll(CRecFile& reader);
// Nothing for a file that is refused.
Frames ReadAll(const std::string& path);

}  // namespace davoravevor::test
