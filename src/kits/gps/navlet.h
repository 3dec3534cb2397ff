#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/bytes.h"

namespace davoravevor {

// Turns a GPS frame into one line of text, such as
//
//   2024-02-29 08:15:02 UTC 52.510000 N 13.390000 E 18.5 km/h 271.3 deg
//
// What the frame doesn't tell is left out: a GGA sentence has no date, speed or course.
class CNavletZep {
 public:
  // Whatever the coder, the frame is searched for NMEA 0183 sentences with a right checksum and a valid fix. Its first
  // RMC sentence counts, or else its first GGA sentence.
  bool ParseData1ByCoder(int32_t coder, Bytes data);

  // The line has at most 256 bytes. False unless the last frame was parsed.
  bool FillData3(std::string* text) const;

  struct Fix {
    std::optional<uint32_t> date;  // ddmmyy
    uint32_t time = 0;             // hhmmss, UTC
    double latitude = 0;           // degrees north
    double longitude = 0;          // degrees east
    std::optional<double> knots;
    std::optional<double> course;  // degrees from true north
  };

 private:
  std::optional<Fix> fix_;
};

}  // namespace davoravevor
