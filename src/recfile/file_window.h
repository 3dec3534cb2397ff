#pragma once

#include <cstdint>
#include <vector>

#include "platform/file.h"

namespace davoravevor {

// The read buffer of a file that is read in small pieces, mostly forwards.
class FileWindow {
 public:
  explicit FileWindow(const File& file) : file_(file) {}

  // The bytes from `position` on, valid until the next call. When fewer than `needed` are held, `wanted` are read.
  // There are fewer than needed only at the end of the file or after an error.
  Bytes FillBuffer(uint64_t position, size_t needed, size_t wanted);
  // Copies a few bytes without giving up those that are held. What lies beyond the end of the file reads as zeros.
  void Peek(uint64_t position, MutableBytes bytes);
  // Copies bytes for a caller that is going to read on behind them.
  bool Read(uint64_t position, MutableBytes bytes);

  // Forgets what is held, because the file has changed.
  void Clear() { held_ = 0; }
  // Whether the system has ever reported an error, which otherwise looks like the end of the file.
  bool HasFailed() const { return failed_; }

 private:
  Bytes Held(uint64_t position) const;
  size_t ReadFromFile(uint64_t position, MutableBytes bytes);

  const File& file_;
  std::vector<uint8_t> buffer_;
  uint64_t start_ = 0;  // the file position of the buffer
  size_t held_ = 0;
  bool failed_ = false;
};

}  // namespace davoravevor
