#pragma once

#include <array>

#include "fuzz/fuzz.h"
#include "recfile/rec_file.h"

// What the targets of the two readers share. Their input is a ReaderPlan and a file.
namespace davoravevor::test {

struct ReaderPlan {
  // A piece of the file is repeated, so that a short input reaches beyond the reader's buffers.
  uint16_t piece_offset = 0;
  uint16_t piece_length = 0;
  uint16_t repeats = 0;
  // The low three bits of each choose an operation, and the others its argument.
  std::array<uint8_t, 10> steps = {0, 1, 1, 2, 0x83, 2, 0xFB, 0x4C, 5, 0x26};
};

Buffer Stretch(Bytes file, const ReaderPlan& plan);

struct FrameSeen {
  uint64_t position;
  FrameType type;
  uint64_t stamp;
  uint32_t length;

  bool operator==(const FrameSeen&) const = default;
};

// These take the file's path and its bytes, and do nothing when it doesn't open. Every frame that a reader hands out
// must stand in the file just so.
std::vector<FrameSeen> ReadAllFrames(const std::string& path, Bytes file);
void CheckSteps(const std::string& path, Bytes file, const ReaderPlan& plan);

// Adds six seconds of all kinds of records, and gives the index entries for them.
Buffer AddRecords(Seed* file);

}  // namespace davoravevor::test
