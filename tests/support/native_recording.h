#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A native recording read as docs/recording-format.md describes it, without the library's code. Everything here throws
// when the file breaks the format.
namespace davoravevor::test {

struct NativeRecord {
  uint32_t type = 0;   // as stored: 0x63643000 I-frame, 0x63643100 P-frame, 0x62773100 sound, 0x63643900 user data, 0
  uint64_t stamp = 0;  // of video and sound
  std::vector<uint8_t> payload;
  uint32_t position = 0;  // of the record's head

  bool IsVideo() const;
  bool IsSound() const;
};

struct NativeIndexEntry {
  uint32_t seconds_of_day = 0;
  uint32_t position = 0;
  uint64_t stamp = 0;
  uint32_t type = 0;
};

struct NativeRecording {
  std::vector<NativeRecord> records;
  std::vector<NativeIndexEntry> index;  // empty for a file that wasn't closed
};

// The records in file order, and the index table, whose entries must be those of every record that is neither a
// P-frame nor sound, in the same order.
NativeRecording ReadNativeRecording(const std::string& path);

}  // namespace davoravevor::test
