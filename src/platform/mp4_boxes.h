#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "platform/file.h"

namespace davoravevor {

// The low `bytes` bytes of `value`, the highest first, as every number in a box stands.
void AppendBigEndian(std::vector<uint8_t>& out, uint64_t value, int bytes);

// Writes ISO base media boxes, big-endian, into a file from a position on, through a buffer; a box gets its size when
// it ends. Nothing is known to stand in the file until Flush.
class Mp4Boxes {
 public:
  Mp4Boxes(File& file, uint64_t position) : file_(file), flushed_(position) {}

  // `type` is four characters.
  void Begin(std::string_view type) { Begin(TypeOf(type)); }
  void Begin(uint32_t type);
  void BeginFull(std::string_view type, uint8_t version, uint32_t flags = 0);
  void End();

  void U8(uint8_t value) { buffer_.push_back(value); }
  void U16(uint16_t value);
  void U32(uint32_t value);
  void U64(uint64_t value);
  // A 32-bit value, or a 64-bit one for version 1 of a box.
  void Sized(bool wide, uint64_t value) { wide ? U64(value) : U32(static_cast<uint32_t>(value)); }
  void Type(std::string_view type) { U32(TypeOf(type)); }
  void Put(Bytes bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    FlushWhenFull();
  }
  void Text(std::string_view text) { Put(Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size())); }
  void Zeros(size_t count) { buffer_.insert(buffer_.end(), count, 0); }

  // A 32-bit value that Fill gives later.
  uint64_t Later() {
    U32(0);
    return position() - 4;
  }
  void Fill(uint64_t at, uint32_t value);

  uint64_t position() const { return flushed_ + buffer_.size(); }
  // False when any write has failed.
  bool Flush();

  static constexpr uint32_t TypeOf(std::string_view type) {
    return static_cast<uint32_t>(static_cast<uint8_t>(type[0])) << 24 | static_cast<uint8_t>(type[1]) << 16 |
           static_cast<uint8_t>(type[2]) << 8 | static_cast<uint8_t>(type[3]);
  }

 private:
  static constexpr size_t kBufferBytes = 64 << 10;

  void FlushWhenFull() {
    if (buffer_.size() >= kBufferBytes) Flush();
  }

  File& file_;
  uint64_t flushed_;
  std::vector<uint8_t> buffer_;
  std::vector<uint64_t> open_;  // where each box that has not ended begins
  bool failed_ = false;
};

}  // namespace davoravevor
