/*
 * Finds the first record head in a buffer, or else how many leading bytes can go while the last
 * nine stay.
 */
#include "recfile/file_h264.h"

namespace davoravevor {

std::optional<size_t> CFileH264::FindFrameInBuffer(Bytes bytes, size_t* rest) {
  const bool searchable = bytes.size() > kSyncBytes;
  const auto head = searchable ? FindCode(bytes, 0, IsRecordCode) : std::nullopt;
  if (!head) *rest = searchable ? bytes.size() - kSyncBytes - 1 : 0;
  return head;
}

}  // namespace davoravevor
