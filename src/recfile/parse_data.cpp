/*
 * Keeps the stream's bytes in one buffer, where those from consumed_ up to used_ are still to be
 * parsed. InputData appends at used_, GetFrame moves consumed_ up to a head and gives a view into
 * the buffer, and ReleaseFrame moves it behind the payload. A frame has to be released before
 * Compact, which slides the rest to the front and so makes its offset stale. The methods call one
 * another with the lock held, so a thread must be able to take it again.
 */
#include "recfile/parse_data.h"

#include <algorithm>
#include <new>

namespace davoravevor {
namespace {

// Room for the largest frame and a chunk behind it. Only an outsize chunk takes the buffer further, and not for long.
constexpr size_t kLastingBytes = kMaxFrameBytes + (1 << 20);

}  // namespace

bool CParseData::SetBufferSize(size_t bytes) {
  CAutoLock guard(&lock_);
  buffer_.reset();
  capacity_ = 0;
  // Sets used_ to 0 before Resize, which would otherwise copy that many bytes out of the buffer
  // just freed.
  Reset();
  return Resize(bytes);
}

// Needs a capacity of at least used_. The old buffer is replaced only once the new one exists, so
// a failure changes nothing.
bool CParseData::Resize(size_t capacity) {
  std::unique_ptr<uint8_t[]> buffer;
  try {
    buffer.reset(new uint8_t[capacity]);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::copy_n(buffer_.get(), used_, buffer.get());
  buffer_ = std::move(buffer);
  capacity_ = capacity;
  return true;
}

void CParseData::Reset() {
  CAutoLock guard(&lock_);
  used_ = consumed_ = 0;
}

bool CParseData::InputData(Bytes chunk) {
  CAutoLock guard(&lock_);
  if (WouldOverflow(chunk.size())) {
    // When no whole frame waits, this call also compacts, so that used_ below no longer counts
    // released bytes.
    if (GetFrame()) return false;
    const size_t needed = used_ + chunk.size();
    // Doubles up to kLastingBytes, and beyond that takes just what is needed: 307200 bytes that
    // must hold 310000 become 614400.
    if (needed > capacity_ && !Resize(std::max(needed, std::min(2 * capacity_, kLastingBytes)))) return false;
  }
  std::ranges::copy(chunk, buffer_.get() + used_);
  used_ += chunk.size();
  return true;
}

std::optional<ParsedFrame> CParseData::GetFrame() {
  CAutoLock guard(&lock_);
  const Bytes held(buffer_.get(), used_);
  // A code followed by an impossible length is taken for payload bytes that look like a head, and
  // the search goes on one byte further.
  auto head = FindSync(held, consumed_);
  while (head && Load<uint32_t>(held, *head + sizeof(FrameType)) > kMaxFrameBytes) head = FindSync(held, *head + 1);

  if (head) {
    consumed_ = *head;
    const auto type = Load<FrameType>(held, *head);
    const auto length = Load<uint32_t>(held, *head + sizeof type);
    const size_t offset = *head + HeaderSize(type);
    if (offset + length <= used_) {
      return ParsedFrame{held.subspan(offset, length), type, offset, HeaderStamp(held.subspan(*head))};
    }
  } else if (used_ - consumed_ >= kSyncBytes) {
    consumed_ = used_ - (kSyncBytes - 1);  // the rest may begin a head
  }
  Compact();
  return std::nullopt;
}

void CParseData::ReleaseFrame(const ParsedFrame& frame) {
  CAutoLock guard(&lock_);
  consumed_ = std::min(frame.offset + frame.payload.size(), used_);  // a reset may have come between
}

void CParseData::Compact() {
  CAutoLock guard(&lock_);
  if (consumed_ == 0) return;
  std::copy(buffer_.get() + consumed_, buffer_.get() + used_, buffer_.get());
  used_ -= consumed_;
  consumed_ = 0;
  // Shrinks only when half of the smaller buffer would stay free, so that the size doesn't swing
  // with each chunk. If it fails, the large buffer simply stays.
  if (capacity_ > kLastingBytes && used_ <= kLastingBytes / 2) Resize(kLastingBytes);
}

size_t CParseData::GetFreeBytes() const {
  CAutoLock guard(&lock_);
  return capacity_ - used_;
}

}  // namespace davoravevor
