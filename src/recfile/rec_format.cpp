/*
 * Converts clock times to the six bytes that a recording stores, fills the fixed fields of a new
 * head, and compares file extensions.
 */
#include "recfile/rec_format.h"

#include "foundation/ascii.h"
#include "foundation/local_time.h"

namespace davoravevor {

RecDateTime RecDateTime::From(const SYSTEMTIME& time) {
  // The year has one byte: 2024 is stored as 24.
  return {static_cast<uint8_t>(time.wYear - 2000), static_cast<uint8_t>(time.wMonth),
          static_cast<uint8_t>(time.wDay),         static_cast<uint8_t>(time.wHour),
          static_cast<uint8_t>(time.wMinute),      static_cast<uint8_t>(time.wSecond)};
}

// Expects less than a day: 86399 gives 23:59:59.
void RecDateTime::SetTimeOfDay(uint32_t seconds) {
  hour = static_cast<uint8_t>(seconds / 3600);
  minute = seconds % 3600 / 60;
  second = seconds % 60;
}

void InitEmptyHead(RecFileHeader* head) {
  head->magic = kRecFileMagic;
  head->version = kRecVersion;
  // One clock reading serves both, so an empty recording ends when it begins.
  head->begin = head->end = RecDateTime::From(GetLocalTime());
  head->index_offset = head->data_offset = 0;
  std::ranges::fill(head->one1, 1);
  head->one3 = head->one2 = head->one4 = 1;
  std::ranges::fill(head->one5, 1);
  head->zero1 = head->zero2 = 0;
  std::ranges::fill(head->zero3, 0);
}

bool HasExtension(std::string_view path, std::string_view extension) {
  // The length is checked first, since the subtraction would wrap for a shorter path.
  return path.size() >= extension.size() && EqualsIgnoringCase(path.substr(path.size() - extension.size()), extension);
}

}  // namespace davoravevor
