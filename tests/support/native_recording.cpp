/*
 * Loads a whole recording into memory and parses it in two passes. The first walks the records
 * from behind the head to the index table, or to the end of the file when the head names no table.
 * The second reads the table and matches it against the records, so it needs the positions and
 * types that the walk collected. A field that would reach past the file's end raises an exception
 * instead of being read.
 */
#include "support/native_recording.h"

#include <cstring>
#include <stdexcept>

#include "support/files.h"

namespace davoravevor::test {
namespace {

constexpr size_t kHeadBytes = 512;
constexpr uint32_t kFileMagic = 0x12345678;
constexpr uint32_t kIndexMagic = 0x08070621;
constexpr size_t kIndexEntryBytes = 20;
constexpr size_t kLargestPayload = 8 << 20;

template <typename T>
T Read(const std::vector<uint8_t>& bytes, size_t at) {
  // Fields needn't be aligned in the buffer, hence the copy instead of a pointer cast. The bytes
  // are taken in this machine's order.
  if (at + sizeof(T) > bytes.size()) throw std::runtime_error("the file ends inside a field at " + std::to_string(at));
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

uint32_t ClassOf(uint32_t type) {
  return type & 0xFFFFFF00;
}

// The size of the head of a record of this type; 0 for a word that begins no record.
size_t HeadBytesOf(uint32_t type) {
  const uint32_t first = type & 0xFF;
  const uint32_t kind = ClassOf(type);
  // The low byte of a video type may be 0x00, 0x10, 0x20 or 0x30. So 0x63643110 has a head of 32
  // bytes, while 0x63643111 begins no record.
  if (kind == 0x63643000 || kind == 0x63643100) return first < 0x40 && first % 16 == 0 ? 32 : 0;
  if (first >= 0x40) return 0;
  // The zero type has to be zero in full: 0x00000001 falls through to 0, though its class is zero
  // as well.
  if (kind == 0x62773100 || kind == 0x63643200 || kind == 0x63643900 || type == 0) return 16;
  return 0;
}

}  // namespace

bool NativeRecord::IsVideo() const {
  return ClassOf(type) == 0x63643000 || ClassOf(type) == 0x63643100;
}

bool NativeRecord::IsSound() const {
  return ClassOf(type) == 0x62773100 || ClassOf(type) == 0x63643200;
}

NativeRecording ReadNativeRecording(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  if (bytes.size() < kHeadBytes || Read<uint32_t>(bytes, 0) != kFileMagic) throw std::runtime_error("no head");
  const uint32_t index_offset = Read<uint32_t>(bytes, 0x44);
  const size_t end_of_records = index_offset != 0 ? index_offset : bytes.size();
  if (end_of_records > bytes.size()) throw std::runtime_error("the index offset lies behind the end");

  NativeRecording recording;
  size_t at = kHeadBytes + Read<uint32_t>(bytes, 0x48);
  while (at < end_of_records) {
    NativeRecord record;
    record.type = Read<uint32_t>(bytes, at);
    const size_t head = HeadBytesOf(record.type);
    if (head == 0) throw std::runtime_error("no record at " + std::to_string(at));
    const uint32_t length = Read<uint32_t>(bytes, at + 4);
    // Payloads are padded to a multiple of 8, so 13 bytes take up 16. A length close to 2^32 wraps
    // round to a small number here, which is why the unpadded length is tested too.
    const size_t padded = (length + 7) / 8 * 8;
    if (length > kLargestPayload || at + head + padded > end_of_records) {
      throw std::runtime_error("a record at " + std::to_string(at) + " reaches past the end");
    }
    record.position = static_cast<uint32_t>(at);
    if (record.IsVideo()) record.stamp = Read<uint64_t>(bytes, at + 16);
    // Sound keeps its stamp as two halves, low one first, where video has a single field at 16.
    // The high half is widened before the shift, or its bits would be lost.
    if (record.IsSound()) record.stamp = Read<uint32_t>(bytes, at + 8) | uint64_t{Read<uint32_t>(bytes, at + 12)} << 32;
    record.payload.assign(bytes.begin() + static_cast<ptrdiff_t>(at + head),
                          bytes.begin() + static_cast<ptrdiff_t>(at + head + length));
    recording.records.push_back(std::move(record));
    at += head + padded;
  }
  if (index_offset == 0) return recording;

  if (Read<uint32_t>(bytes, index_offset) != kIndexMagic || Read<uint32_t>(bytes, index_offset + 4) != 8) {
    throw std::runtime_error("no index table where the head says");
  }
  // The two reads above have shown that 8 bytes follow the offset, so this subtraction can't wrap.
  if ((bytes.size() - index_offset - 8) % kIndexEntryBytes != 0) throw std::runtime_error("a torn index entry");
  for (size_t entry = index_offset + 8; entry < bytes.size(); entry += kIndexEntryBytes) {
    recording.index.push_back({Read<uint32_t>(bytes, entry), Read<uint32_t>(bytes, entry + 4),
                               Read<uint64_t>(bytes, entry + 8), Read<uint32_t>(bytes, entry + 16)});
  }
  size_t entry = 0;
  for (const NativeRecord& record : recording.records) {
    // P-frames and sound have no entry, so `entry` advances only for the other records and both
    // lists are walked in step.
    if (ClassOf(record.type) == 0x63643100 || record.IsSound()) continue;
    if (entry >= recording.index.size() || recording.index[entry].position != record.position ||
        recording.index[entry].type != record.type) {
      throw std::runtime_error("the index lacks the record at " + std::to_string(record.position));
    }
    ++entry;
  }
  if (entry != recording.index.size()) throw std::runtime_error("the index has entries without records");
  return recording;
}

}  // namespace davoravevor::test
