// The writers, the reader and the empty head.

#include "davoravevor/davoravevor.h"
#include "foundation/guarded.h"
#include "recfile/rec_format.h"
#include "recfile/rec_reader.h"
#include "recfile/rec_writer.h"

using namespace davoravevor;

namespace {

// The handle is the writer's own address under an opaque type, so this cast must mirror the one in
// OpenWriter.
CRecWriter* GetWriter(ZOVORURE_Writer* handle) {
  return reinterpret_cast<CRecWriter*>(handle);
}

CRecReader* GetReader(ZOVORURE_Reader* handle) {
  return reinterpret_cast<CRecReader*>(handle);
}

// Appends when there is a `recorded_ms` to fill.
int OpenWriter(ZOVORURE_Writer** out, const void* path, uint32_t path_kind, uint32_t* recorded_ms) {
  if (!out || !path) return -1;
  // The unique_ptr owns the writer until the file is open, so each early return destroys it and
  // leaves *out as it was. Only release() hands it to the caller, who gives it back through
  // ZOVORURE_CloseWriter.
  return Barrier([&] {
    const std::string name = PathFromHost(path, path_kind);
    auto writer = CRecWriter::CreateRecWriter(name);
    if (recorded_ms) {
      const auto recorded = writer->OpenWriterEx(name);
      if (!recorded) return -1;
      *recorded_ms = *recorded;
    } else if (!writer->OpenWriter(name)) {
      return -1;
    }
    *out = reinterpret_cast<ZOVORURE_Writer*>(writer.release());
    return 0;
  });
}

}  // namespace

int ZOVORURE_OpenWriter(ZOVORURE_Writer** writer, const char* path) {
  return OpenWriter(writer, path, ZOVORURE_PATH_NARROW, nullptr);
}

int ZOVORURE_OpenWriterW(ZOVORURE_Writer** writer, const wchar_t* path) {
  return OpenWriter(writer, path, ZOVORURE_PATH_WIDE, nullptr);
}

int ZOVORURE_OpenWriterEx(ZOVORURE_Writer** writer, const char* path, uint32_t* recorded_ms) {
  // A null `recorded_ms` is refused here, because OpenWriter would take it as the choice of the
  // call that doesn't append.
  return recorded_ms ? OpenWriter(writer, path, ZOVORURE_PATH_NARROW, recorded_ms) : -1;
}

int ZOVORURE_OpenWriterWEx(ZOVORURE_Writer** writer, const wchar_t* path, uint32_t* recorded_ms) {
  return recorded_ms ? OpenWriter(writer, path, ZOVORURE_PATH_WIDE, recorded_ms) : -1;
}

int ZOVORURE_SetFileBeginTime(ZOVORURE_Writer* handle, uint32_t enable, uint32_t year, uint32_t month, uint32_t day,
                              uint32_t seconds_of_day) {
  return Guarded(GetWriter(handle), [&](CRecWriter& writer) {
    return writer.SetFileBeginTime(enable != 0, year, month, day, static_cast<int32_t>(seconds_of_day)) ? 0 : 1;
  });
}

int ZOVORURE_SetFileHead(ZOVORURE_Writer* handle, const StreamAttr* attr, uint32_t length) {
  if (!attr) return -1;
  // A length above INT32_MAX turns negative in the cast and counts as 0: 0xFFFFFFFF becomes -1 and
  // gives an empty block.
  const Bytes block = ToBytes(attr, std::max(static_cast<int32_t>(length), 0));
  return Guarded(GetWriter(handle), [&](CRecWriter& writer) { return writer.SetFileHead(block) ? 0 : -1; });
}

int ZOVORURE_WriteFrame(ZOVORURE_Writer* handle, const void* data, uint32_t length, uint32_t type, uint64_t stamp,
                        uint32_t* payload_position, uint32_t* end_position) {
  if (!data) return -1;
  return Guarded(GetWriter(handle), [&](CRecWriter& writer) {
    RecPositions positions;
    if (!writer.WriteFrame(type, stamp, ToBytes(data, length), &positions)) return -1;
    // An end of 0 means that there are no positions to tell: the call still succeeds, and the
    // caller's two variables keep their old values. Either pointer may be null.
    if (positions.end != 0 && payload_position) *payload_position = positions.payload;
    if (positions.end != 0 && end_position) *end_position = positions.end;
    return 0;
  });
}

int ZOVORURE_CloseWriter(ZOVORURE_Writer* handle) {
  // Ownership is taken back before anything can fail, so the writer is destroyed on return even
  // when CloseWriter reports an error. The handle must not be used again, whatever the result.
  const std::unique_ptr<CRecWriter> owner(GetWriter(handle));
  return Guarded(owner.get(), [](CRecWriter& writer) { return writer.CloseWriter() ? 0 : -1; });
}

int ZOVORURE_OpenReader(ZOVORURE_Reader** out, const char* path) {
  if (!out || !path) return -1;
  return Barrier([&] {
    auto reader = std::make_unique<CRecReader>();
    if (!reader->OpenReader(path)) return -1;
    *out = reinterpret_cast<ZOVORURE_Reader*>(reader.release());
    return 0;
  });
}

int ZOVORURE_ReadFileInfo(ZOVORURE_Reader* handle, RecFileSummary* summary) {
  if (!summary) return -1;
  return Guarded(GetReader(handle), [&](CRecReader& reader) {
    *summary = reader.ReadFileInfo();
    return 0;
  });
}

int ZOVORURE_ReadTimeOffset(ZOVORURE_Reader* handle, int32_t ms, uint32_t* position) {
  if (!position) return -1;
  return Guarded(GetReader(handle), [&](CRecReader& reader) {
    const auto found = reader.ReadTimeOffset(ms);
    // When the time has no position, the result is 1 and *position is left alone, unlike the -1
    // for a null `position`.
    if (found) *position = *found;
    return found ? 0 : 1;
  });
}

int ZOVORURE_CloseReader(ZOVORURE_Reader* handle) {
  const std::unique_ptr<CRecReader> owner(GetReader(handle));
  return owner ? 0 : -1;
}

int ZOVORURE_GetFileHeadLength(int32_t* length) {
  if (!length) return -1;
  *length = kRecHeadBytes;
  return 0;
}

int ZOVORURE_GetFileHead(uint8_t* buffer, int32_t* length) {
  // On the way in *length is the room in the buffer, on the way out it is kRecHeadBytes.
  if (!buffer || !length || *length < static_cast<int32_t>(sizeof(RecFileHeader))) return -1;
  // The caller's bytes are loaded first, so a field that InitEmptyHead doesn't set comes back with
  // the value it had in the buffer.
  auto head = Load<RecFileHeader>(ToBytes(buffer, *length));
  InitEmptyHead(&head);
  std::ranges::copy(BytesOf(head), buffer);
  return ZOVORURE_GetFileHeadLength(length);
}
