#include "foundation/frame_buffer.h"

#include <algorithm>
#include <limits>
#include <new>

namespace davoravevor {

bool CFrameBuffer::Create(uint32_t max_frames, int32_t bytes) {
  CAutoLock guard(&lock_);
  Free();
  return ReAllocFrame(max_frames, bytes);
}

bool CFrameBuffer::ReAllocFrame(uint32_t max_frames, int32_t bytes) {
  CAutoLock guard(&lock_);
  if (bytes <= 0 || max_frames == 0 || max_frames >= std::numeric_limits<int32_t>::max()) return false;
  if (static_cast<size_t>(bytes) < used_ || max_frames < count_) return false;

  std::unique_ptr<uint8_t[]> ring;
  std::vector<FrameHeader> headers;
  try {
    ring.reset(new uint8_t[bytes]);  // left untouched, so that only the pages in use become resident
    headers.resize(max_frames);
  } catch (const std::bad_alloc&) {
    return false;
  }

  const size_t count = count_;
  size_t used = 0;
  for (size_t i = 0; i < count; ++i) {
    headers[i] = Take(ring.get() + used);
    used += headers[i].length;
  }
  ring_ = std::move(ring);
  headers_ = std::move(headers);
  size_ = bytes;
  Reset();
  used_ = used;
  count_ = count;
  return true;
}

void CFrameBuffer::Free() {
  CAutoLock guard(&lock_);
  ring_.reset();
  size_ = 0;
  headers_ = std::vector<FrameHeader>();
  Reset();
}

void CFrameBuffer::Reset() {
  CAutoLock guard(&lock_);
  read_position_ = used_ = head_ = count_ = 0;
}

bool CFrameBuffer::WriteFrameParts(const FrameHeader& header, Bytes first, Bytes second) {
  CAutoLock guard(&lock_);
  if (first.size() + second.size() != header.length) return false;
  if (count_ == headers_.size() || header.length > size_ - used_) return false;
  Append(first);
  Append(second);
  headers_[(head_ + count_++) % headers_.size()] = header;
  return true;
}

void CFrameBuffer::Append(Bytes bytes) {
  const size_t position = (read_position_ + used_) % size_;
  const size_t before_end = std::min(bytes.size(), size_ - position);
  std::copy_n(bytes.begin(), before_end, ring_.get() + position);
  std::copy(bytes.begin() + before_end, bytes.end(), ring_.get());
  used_ += bytes.size();
}

FrameHeader CFrameBuffer::Take(uint8_t* destination) {
  const FrameHeader header = HeaderAt(0);
  if (destination) {
    const size_t before_end = std::min<size_t>(header.length, size_ - read_position_);
    std::copy_n(ring_.get() + read_position_, before_end, destination);
    std::copy_n(ring_.get(), header.length - before_end, destination + before_end);
  }
  used_ -= header.length;
  // Starting over at the front keeps a queue that is drained as fast as it is filled within a few warm pages.
  read_position_ = used_ == 0 ? 0 : (read_position_ + header.length) % size_;
  head_ = (head_ + 1) % headers_.size();
  --count_;
  return header;
}

std::optional<FrameHeader> CFrameBuffer::ReadFrame(std::vector<uint8_t>* destination) {
  CAutoLock guard(&lock_);
  if (count_ == 0) return std::nullopt;
  if (destination && destination->size() < HeaderAt(0).length) destination->resize(HeaderAt(0).length);
  return Take(destination ? destination->data() : nullptr);
}

bool CFrameBuffer::ReadFrameEx(FrameHeader* header, uint8_t* destination, uint32_t* capacity) {
  CAutoLock guard(&lock_);
  if (count_ == 0) {
    *capacity = 0;
    return false;
  }
  *header = HeaderAt(0);
  if (header->length > *capacity) {
    *capacity = header->length;
    return false;
  }
  Take(destination);
  return true;
}

std::optional<FrameHeader> CFrameBuffer::PeekHead() const {
  CAutoLock guard(&lock_);
  return count_ ? std::optional(HeaderAt(0)) : std::nullopt;
}

std::optional<uint32_t> CFrameBuffer::PeekHeadType() const {
  const auto head = PeekHead();
  return head ? std::optional(head->type) : std::nullopt;
}

std::optional<uint64_t> CFrameBuffer::PeekHeadStamp() const {
  const auto head = PeekHead();
  return head ? std::optional(head->stamp) : std::nullopt;
}

std::optional<int32_t> CFrameBuffer::GetHeadInterval() const {
  CAutoLock guard(&lock_);
  if (count_ < 2) return std::nullopt;
  return static_cast<int32_t>(static_cast<int64_t>(HeaderAt(1).stamp - HeaderAt(0).stamp) / 1000);
}

std::optional<uint64_t> CFrameBuffer::FindStampOfTypes(std::span<const uint32_t> types) const {
  CAutoLock guard(&lock_);
  for (size_t i = 0; i < count_; ++i) {
    if (std::ranges::find(types, HeaderAt(i).type) != types.end()) return HeaderAt(i).stamp;
  }
  return std::nullopt;
}

std::optional<uint32_t> CFrameBuffer::GetFrameSpan() const {
  CAutoLock guard(&lock_);
  if (count_ == 0) return std::nullopt;
  if (HeaderAt(count_ - 1).stamp < HeaderAt(0).stamp) return kBackwardSpan;
  return static_cast<uint32_t>(std::min<uint64_t>(GetSpanMs(), kBackwardSpan));
}

uint64_t CFrameBuffer::GetSpanMs() const {
  CAutoLock guard(&lock_);
  return count_ ? (HeaderAt(count_ - 1).stamp - HeaderAt(0).stamp) / 1000 : 0;
}

int CFrameBuffer::GetFrameNum() const {
  CAutoLock guard(&lock_);
  return static_cast<int>(count_);
}

int CFrameBuffer::GetNodeCount() const {
  CAutoLock guard(&lock_);
  return headers_.empty() ? 0 : static_cast<int>(headers_.size()) + 1;
}

bool CFrameBuffer::IsFull() const {
  CAutoLock guard(&lock_);
  return GetFrameNum() + 1 == GetNodeCount();
}

int CFrameBuffer::GetFreeBytes() const {
  CAutoLock guard(&lock_);
  return static_cast<int>(size_ - used_);
}

int CFrameBuffer::GetUsedBytes() const {
  CAutoLock guard(&lock_);
  return static_cast<int>(used_);
}

int CFrameBuffer::GetSize() const {
  CAutoLock guard(&lock_);
  return static_cast<int>(size_);
}

void CFrameBuffer::ReserveFrameEx(int count) {
  CAutoLock guard(&lock_);
  while (GetFrameNum() > std::max(count, 0)) Take(nullptr);
}

void CFrameBuffer::ClearFrame(uint64_t stamp) {
  CAutoLock guard(&lock_);
  while (count_ > 0 && Take(nullptr).stamp <= stamp) continue;
}

void CFrameBuffer::KeepFrameType(uint32_t type, int count) {
  CAutoLock guard(&lock_);
  for (size_t left = count_; left > 0; --left) {
    const bool keep = HeaderAt(0).type == type;
    const FrameHeader header = *ReadFrame(keep ? &scratch_ : nullptr);
    if (keep) WriteFrame(header, Bytes(scratch_).first(header.length));
  }
  ReserveFrameEx(count);
}

}  // namespace davoravevor
