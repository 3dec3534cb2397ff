#pragma once

#include <cstdio>
#include <string>

namespace davoravevor::test {

// Frames what stands between '$' and '*' as a GPS receiver does.
inline std::string NmeaSentence(const std::string& body) {
  unsigned char checksum = 0;
  for (const char c : body) checksum ^= c;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", checksum);
  return '$' + body + tail;
}

}  // namespace davoravevor::test
