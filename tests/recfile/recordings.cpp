#include "recordings.h"

#include <algorithm>
#include <random>

namespace davoravevor::test {

void PrintTo(const Frame& frame, std::ostream* out) {
  *out << std::hex << frame.type << std::dec << " at " << frame.stamp << ", " << frame.payload.size() << " bytes";
}

Blob Noise(size_t length, unsigned seed) {
  std::minstd_rand random(seed);
  Blob bytes(length);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random() >> 8);
  return bytes;
}

Blob operator+(Blob a, const Blob& b) {
  std::ranges::copy(b, std::back_inserter(a));
  return a;
}

Blob Le32(uint32_t value) {
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

Blob Le64(uint64_t value) {
  return Le32(value) + Le32(value >> 32);
}

void Overwrite(Blob* bytes, size_t position, const Blob& with) {
  std::ranges::copy(with, bytes->begin() + position);
}

Blob Framed(const Frame& frame) {
  const Blob start = Le32(frame.type) + Le32(frame.payload.size());
  const bool video = (frame.type & 0xFFFFFE00) == kI;
  return start + (video ? Le64(0) + Le64(frame.stamp) + Le64(0) : Le64(frame.stamp)) + frame.payload;
}

Frames Clip(int groups, int pictures_per_group, size_t picture_bytes) {
  Frames frames;
  for (int i = 0; i < groups * pictures_per_group; ++i) {
    const uint64_t stamp = 10 * kSecond + i * kSecond / 10;
    const bool key = i % pictures_per_group == 0;
    frames.push_back({key ? kI : kP, stamp, Noise(picture_bytes * (key ? 3 : 1) + i % 9, i + 1)});
    frames.push_back({kAudio, stamp + 1, Noise(20 + i % 5, i + 2)});
    if (key) frames.push_back({kUser, 0, Noise(11, i + 3)});
  }
  return frames;
}

Recording::Recording(const Frames& frames, bool indexed) : bytes(512) {
  Overwrite(&bytes, 0, Le32(0x12345678) + Le32(8));
  Blob table = Le32(0x08070621) + Le32(8);
  for (const Frame& frame : frames) {
    const size_t position = positions.emplace_back(bytes.size());
    if (frame.type != kP && frame.type != kAudio) {
      table = std::move(table) + Le32(0) + Le32(position) + Le64(frame.stamp) + Le32(frame.type);
    }
    bytes = std::move(bytes) + Framed(frame) + Blob(-frame.payload.size() % 8);
  }
  end_of_records = bytes.size();
  if (indexed) {
    Overwrite(&bytes, kIndexOffsetField, Le32(end_of_records));
    bytes = std::move(bytes) + table;
  }
}

Frame ToFrame(const RecFrame& frame) {
  return {frame.type, frame.stamp, {frame.payload().begin(), frame.payload().end()}};
}

Frames ReadAll(CRecFile& reader) {
  Frames frames;
  while (const auto frame = reader.ReadFrame()) frames.push_back(ToFrame(*frame));
  return frames;
}

Frames ReadAll(const std::string& path) {
  const auto reader = CRecFile::CreateRecFile(path);
  return reader ? ReadAll(*reader) : Frames();
}

}  // namespace davoravevor::test
