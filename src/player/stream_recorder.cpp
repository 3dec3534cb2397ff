#include "player/stream_recorder.h"

#include <algorithm>

#include "foundation/log.h"

namespace davoravevor {
namespace {

// FNV-1a: a frame offered again has the same bytes, and one that merely looks like it almost never does.
uint64_t Checksum(Bytes payload) {
  uint64_t hash = 0xcbf29ce484222325;
  for (const uint8_t byte : payload) hash = (hash ^ byte) * 0x100000001b3;
  return hash;
}

}  // namespace

bool StreamRecorder::Start(const std::string& path) {
  CAutoLock guard(&lock_);
  if (writer_) return true;
  std::unique_ptr<CRecWriter> writer = CRecWriter::CreateRecWriter(path);
  if (!writer->OpenWriter(path)) return false;
  writer_ = std::move(writer);
  refused_.fill(std::nullopt);
  WriteHead();
  return IsRecording();
}

bool StreamRecorder::Stop() {
  CAutoLock guard(&lock_);
  const std::unique_ptr<CRecWriter> writer = std::move(writer_);
  return writer && writer->CloseWriter();
}

bool StreamRecorder::IsRecording() const {
  CAutoLock guard(&lock_);
  return writer_ != nullptr;
}

void StreamRecorder::OnStreamAttr(const StreamAttr& attr) {
  // A damaged stream may carry such a block; it tells nothing of the stream, and the valid one kept still holds.
  if (!IsValidStreamAttr(attr)) return;
  CAutoLock guard(&lock_);
  if (IsValidStreamAttr(attr_)) Stop();
  attr_ = attr;
  WriteHead();
}

void StreamRecorder::OnFrame(FrameType type, uint64_t stamp, Bytes payload, bool refused) {
  CAutoLock guard(&lock_);
  std::optional<uint64_t> checksum;
  const Marks::iterator mark = FindRefused(type, stamp, payload, &checksum);
  const bool written_before = mark != refused_.end();
  if (written_before && !refused) mark->reset();
  if (!writer_) return;
  // One packet of sound that an MP4 writer can't decode is no reason to lose all that follows. When it is the disk that
  // fails, the next picture shows it.
  if (!written_before && !writer_->WriteFrame(type, stamp, payload, nullptr) && IsVideoFrame(type))
    return StopAfterFailure();
  if (!refused) return;
  if (!checksum) checksum = Checksum(payload);
  Remember(mark, {type, stamp, payload.size(), *checksum, ++refusals_});
}

StreamRecorder::Marks::iterator StreamRecorder::FindRefused(FrameType type, uint64_t stamp, Bytes payload,
                                                            std::optional<uint64_t>* checksum) {
  // The bytes are read only for a frame that may be one of those.
  return std::ranges::find_if(refused_, [&](const std::optional<Offer>& refused) {
    if (!refused || refused->type != type || refused->stamp != stamp || refused->length != payload.size()) return false;
    if (!*checksum) *checksum = Checksum(payload);
    return refused->checksum == **checksum;
  });
}

void StreamRecorder::Remember(Marks::iterator mark, const Offer& offer) {
  if (mark == refused_.end()) {
    mark = std::ranges::find_if(refused_, [](const std::optional<Offer>& refused) { return !refused; });
  }
  if (mark == refused_.end()) {
    mark = std::ranges::min_element(refused_, {}, [](const std::optional<Offer>& refused) { return refused->refusal; });
  }
  *mark = offer;
}

void StreamRecorder::WriteHead() {
  if (writer_ && IsValidStreamAttr(attr_) && !writer_->SetFileHead(BytesOf(attr_))) StopAfterFailure();
}

void StreamRecorder::StopAfterFailure() {
  Log(kLogNotice, "%s the recording ends, since it can't be written", "StreamRecorder::StopAfterFailure");
  Stop();
}

}  // namespace davoravevor
