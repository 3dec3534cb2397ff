/*
 * Builds nested boxes in a buffer that goes to the file in chunks. Begin leaves a zero size and
 * remembers its place on a stack, and End fills in the innermost open one, so the two must pair
 * up.
 */
#include "platform/mp4_boxes.h"

#include <algorithm>

namespace davoravevor {

void AppendBigEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  // For 0x1234 in 2 bytes, shift 8 gives 0x12 and shift 0 gives 0x34.
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void Mp4Boxes::Begin(uint32_t type) {
  open_.push_back(position());
  U32(0);
  U32(type);
}

void Mp4Boxes::BeginFull(std::string_view type, uint8_t version, uint32_t flags) {
  Begin(type);
  U32(static_cast<uint32_t>(version) << 24 | (flags & 0xFFFFFF));
}

void Mp4Boxes::End() {
  const uint64_t begin = open_.back();
  open_.pop_back();
  // The size includes the header, so an empty box gets 8. It must fit in 32 bits.
  Fill(begin, static_cast<uint32_t>(position() - begin));
}

void Mp4Boxes::U16(uint16_t value) {
  AppendBigEndian(buffer_, value, 2);
}

void Mp4Boxes::U32(uint32_t value) {
  AppendBigEndian(buffer_, value, 4);
  FlushWhenFull();
}

void Mp4Boxes::U64(uint64_t value) {
  AppendBigEndian(buffer_, value, 8);
  FlushWhenFull();
}

void Mp4Boxes::Fill(uint64_t at, uint32_t value) {
  std::vector<uint8_t> bytes;
  AppendBigEndian(bytes, value, 4);
  // A value is never split by a flush, which takes the whole buffer.
  if (at >= flushed_) {
    std::ranges::copy(bytes, buffer_.begin() + static_cast<ptrdiff_t>(at - flushed_));
  } else if (!file_.WriteAt(at, bytes)) {
    failed_ = true;
  }
}

bool Mp4Boxes::Flush() {
  if (!buffer_.empty() && !file_.WriteAt(flushed_, buffer_)) failed_ = true;
  // Advances even after a failed write, so that positions stay consistent.
  flushed_ += buffer_.size();
  buffer_.clear();
  return !failed_;
}

}  // namespace davoravevor
