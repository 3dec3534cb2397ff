#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/mutex_lock.h"
#include "recfile/frame_head.h"

namespace davoravevor {

struct ParsedFrame {
  Bytes payload;       // inside the parser's buffer, valid until the next call on the parser
  FrameType type = 0;  // as found in the stream
  size_t offset = 0;   // of the payload in the buffer
  uint64_t stamp = 0;
};

// Turns chunks of the framed stream into whole frames, the same ones however the stream is cut. Bytes that are no frame
// are passed over. The consumer drains before and after each InputData:
//
//   while (const auto frame = parser.GetFrame()) {
//     if (!Accept(*frame)) break;  // the next drain offers it again
//     parser.ReleaseFrame(*frame);
//   }
//   parser.Compact();
class CParseData {
 public:
  static constexpr size_t kStreamBufferBytes = 307200;

  // The size that the buffer starts with. Bytes held are lost. After a failure there is no buffer.
  bool SetBufferSize(size_t bytes);
  void Reset();

  // Takes all of the chunk or nothing. The buffer grows for a chunk that doesn't fit, unless a whole frame is waiting:
  // then the consumer is behind, and the chunk is refused. So no more than one frame and one chunk ever make it grow.
  bool InputData(Bytes chunk);

  // The next whole frame, and the same one again until it is released.
  std::optional<ParsedFrame> GetFrame();
  void ReleaseFrame(const ParsedFrame& frame);
  // Gives the room of released frames back.
  void Compact();

  bool WouldOverflow(size_t length) const { return length > GetFreeBytes(); }
  size_t GetFreeBytes() const;

  static std::optional<size_t> FindSync(Bytes bytes, size_t from) { return FindCode(bytes, from, IsStreamCode); }
  static uint32_t HeaderSize(FrameType code) { return GetHeaderSize(code); }
  static uint64_t HeaderStamp(Bytes head) { return GetHeaderStamp(head); }

 private:
  bool Resize(size_t capacity) REQUIRES(lock_);

  mutable CMutexLock lock_;
  std::unique_ptr<uint8_t[]> buffer_ GUARDED_BY(lock_);
  size_t capacity_ GUARDED_BY(lock_) = 0;
  size_t used_ GUARDED_BY(lock_) = 0;
  size_t consumed_ GUARDED_BY(lock_) = 0;  // released or passed over
};

}  // namespace davoravevor
