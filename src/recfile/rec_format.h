#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "recfile/frame_head.h"

// The bytes of a recording. docs/recording-format.md describes them.
namespace davoravevor {

inline constexpr uint32_t kRecFileMagic = 0x12345678;
inline constexpr uint32_t kRecIndexMagic = 0x08070621;
inline constexpr uint32_t kVarnokIndexMagic = 0x08070620;
inline constexpr uint32_t kRecVersion = 8;
inline constexpr uint32_t kRecHeadBytes = 512;            // RecFileHeader and zeros
inline constexpr uint64_t kMaxRecFileBytes = UINT32_MAX;  // positions have 32 bits
inline constexpr uint32_t kRecAlignment = 8;              // payloads are padded to a multiple of this
inline constexpr FrameType kStoredUnknown = 0;            // the record of a frame whose type the writer doesn't know

struct RecDateTime {
  static RecDateTime From(const SYSTEMTIME& time);
  void SetTimeOfDay(uint32_t seconds);

  uint8_t year;  // from 2000
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
};

// Nothing interprets the `one` and `zero` fields, but every head has them so.
struct RecFileHeader {
  uint32_t magic;
  uint32_t version;
  uint8_t reserved1[29];
  RecDateTime begin;
  RecDateTime end;
  uint8_t one1[3];
  uint8_t reserved2;
  uint8_t one2;
  uint16_t one3;
  uint8_t one4;
  uint8_t reserved3[3];
  uint32_t one5[2];
  uint32_t index_offset;  // of the index table in the file; 0 when there is none
  uint32_t data_offset;   // of the first record, from kRecHeadBytes
  uint16_t zero1;
  uint8_t reserved4;
  uint8_t zero2;
  uint8_t reserved5[12];
  uint8_t zero3[3];
  uint8_t reserved6[77];
  StreamAttr stream_attr;
};
static_assert(sizeof(RecFileHeader) == 456 && std::has_unique_object_representations_v<RecFileHeader>);

struct RecIndexHead {
  uint32_t magic = kRecIndexMagic;
  uint32_t version = kRecVersion;
};
static_assert(sizeof(RecIndexHead) == 8);

#pragma pack(push, 1)
struct RecIndexEntry {
  uint32_t seconds_of_day;  // I-frames: when the record was written
  uint32_t position;        // of the record's head
  uint64_t stamp;
  FrameType type;
};
#pragma pack(pop)
static_assert(sizeof(RecIndexEntry) == 20);

// The table of a ".mpg" recording has these. Nothing in such a file says where its table is, so it is never loaded.
struct VarnokIndexEntry {
  FrameType type;
  uint32_t position;
  uint64_t stamp;
};
static_assert(sizeof(VarnokIndexEntry) == 16);

// Sets the fields of a recording that begins now and has no index. The reserved bytes and the attributes stay.
void InitEmptyHead(RecFileHeader* head);

// Whether a file name ends in an extension such as ".mpg", in any case.
bool HasExtension(std::string_view path, std::string_view extension);

constexpr uint32_t PaddingOf(uint64_t length) {
  return -length % kRecAlignment;
}

// The type under which a frame is recorded and handed out, for an API code as for a stored one.
constexpr FrameType StoredType(FrameType code) {
  if (IsAudioFrame(code)) return kClassStoredAudio;
  return IsVideoFrame(code) || IsUserData(code) ? FrameClass(code) : kStoredUnknown;
}

// Whether the readers take this word for the beginning of a record.
constexpr bool IsRecordCode(uint32_t word) {
  if (!IsStreamCode(word)) return false;
  return IsVideoFrame(word) ? word == WithoutChannel(word) : FrameClass(word) != kClassOtherData;
}

constexpr bool IsIndexed(FrameType stored_type) {
  return stored_type != kClassPFrame && stored_type != kClassStoredAudio;
}

constexpr uint32_t SecondsOfDay(const VideoFrameHead& head) {
  return head.hour * 3600 + head.minute * 60 + head.second;
}

// Milliseconds from one stamp to another, held within what the result can say.
constexpr uint32_t SpanMs(uint64_t first, uint64_t last) {
  return last < first ? 0 : static_cast<uint32_t>(std::min<uint64_t>((last - first) / 1000, UINT32_MAX));
}

}  // namespace davoravevor
