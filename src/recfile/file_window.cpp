/*
 * Keeps one stretch of the file in memory and serves reads from it. The first held_ bytes of
 * buffer_ mirror the file from start_ on. FillBuffer replaces that stretch, while Peek and the
 * large part of a long Read go past it to the file.
 */
#include "recfile/file_window.h"

#include <algorithm>

namespace davoravevor {
namespace {

// From this size on, copying bytes twice costs more than a call to the system, so they go straight to the caller.
constexpr size_t kDirectBytes = 8 << 10;
constexpr size_t kReadAheadBytes = 64 << 10;

}  // namespace

Bytes FileWindow::FillBuffer(uint64_t position, size_t needed, size_t wanted) {
  if (Held(position).size() < needed) {
    if (buffer_.size() < wanted) buffer_.resize(wanted);
    start_ = position;
    held_ = ReadFromFile(position, MutableBytes(buffer_).first(wanted));
  }
  return Held(position);
}

void FileWindow::Peek(uint64_t position, MutableBytes bytes) {
  if (const Bytes held = Held(position); held.size() >= bytes.size()) {
    std::copy_n(held.begin(), bytes.size(), bytes.begin());
  } else {
    std::ranges::fill(bytes.subspan(ReadFromFile(position, bytes)), 0);
  }
}

bool FileWindow::Read(uint64_t position, MutableBytes bytes) {
  // Held bytes are copied out first, because FillBuffer may overwrite them. Of 20,000 bytes with
  // 5,000 held, the other 15,000 exceed kDirectBytes and go straight to the caller.
  const Bytes held = Held(position);
  const size_t copied = std::min(held.size(), bytes.size());
  std::copy_n(held.begin(), copied, bytes.begin());

  const MutableBytes rest = bytes.subspan(copied);
  if (rest.size() >= kDirectBytes) return ReadFromFile(position + copied, rest) == rest.size();
  // When nothing is left to copy, 0 bytes are needed and the file isn't touched.
  const Bytes ahead = FillBuffer(position + copied, rest.size(), kReadAheadBytes);
  if (ahead.size() < rest.size()) return false;
  std::copy_n(ahead.begin(), rest.size(), rest.begin());
  return true;
}

Bytes FileWindow::Held(uint64_t position) const {
  if (position < start_ || position - start_ > held_) return {};
  return Bytes(buffer_).first(held_).subspan(position - start_);
}

size_t FileWindow::ReadFromFile(uint64_t position, MutableBytes bytes) {
  const auto count = file_.ReadSomeAt(position, bytes);
  failed_ |= !count;
  return count.value_or(0);
}

}  // namespace davoravevor
