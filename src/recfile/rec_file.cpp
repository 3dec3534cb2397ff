/*
 * Chooses a reader by the file's extension and lends out frames from a fixed pool. The free list
 * points into frames_; GetFrameBuffer takes from its back, and the deleter of RecFramePtr brings
 * the frame back through PutFrameBuffer, so that its memory is used again.
 */
#include "recfile/rec_file.h"

#include <new>

#include "foundation/debug_print.h"
#include "foundation/log.h"
#include "recfile/file_h264.h"
#include "recfile/file_varnok.h"

namespace davoravevor {
namespace {

constexpr uint32_t kFirstFrameBytes = 20480;
constexpr uint32_t kFrameHeadroom = 1024;

void Allocate(RecFrame* frame, uint32_t capacity) {
  // The allocation comes first: when it throws, the frame keeps its old buffer and capacity. Old
  // contents aren't carried over.
  frame->data.reset(new uint8_t[capacity]);
  frame->capacity = capacity;
}

}  // namespace

void RecFrameReleaser::operator()(RecFrame* frame) const {
  reader->PutFrameBuffer(frame);
}

std::unique_ptr<CRecFile> CRecFile::CreateRecFile(const std::string& path) {
  constexpr const char* kName = "CRecFile::CreateRecFile";
  const bool mpg = HasExtension(path, ".mpg");
  const char* const line = mpg ? "%s new CFileVarnok" : "%s new CFileH264";
  DebugPrint(line, kName);
  Log(kLogNotice, line, kName);
  try {
    std::unique_ptr<CRecFile> reader = mpg ? std::make_unique<CFileVarnok>() : std::make_unique<CFileH264>();
    if (reader->OpenFile(path)) return reader;
  } catch (const std::bad_alloc&) {
    // Reported like a file that can't be used.
  }
  Log(kLogNotice, "%s pRecFile->OpenFile fail", kName);
  return nullptr;
}

void CRecFile::CreatePool() {
  CAutoLock guard(&pool_lock_);
  for (RecFrame& frame : frames_) {
    Allocate(&frame, kFirstFrameBytes);
    free_frames_.push_back(&frame);
  }
}

RecFramePtr CRecFile::GetFrameBuffer(uint32_t length) {
  CAutoLock guard(&pool_lock_);
  if (free_frames_.empty()) return nullptr;
  RecFrame* const frame = free_frames_.back();  // the one used last is warm, and most likely large enough
  try {
    // Rounding down to a multiple of 4 costs at most 3 bytes of the headroom: 30001 gives 31024.
    if (frame->capacity < length) Allocate(frame, (length + kFrameHeadroom) / 4 * 4);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // Taken off the list only now, so that a failed allocation leaves the frame in the pool.
  free_frames_.pop_back();
  return RecFramePtr(frame, {this});
}

void CRecFile::PutFrameBuffer(RecFrame* frame) {
  CAutoLock guard(&pool_lock_);
  // The list has held all the frames before, so this needs no new memory. The frame keeps its old
  // stamp, type and length until a reader sets them.
  free_frames_.push_back(frame);
}

}  // namespace davoravevor
