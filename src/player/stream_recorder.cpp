#include "player/stream_recorder.h"

#include <utility>

#include "foundation/log.h"

namespace davoravevor {

bool StreamRecorder::Start(const std::string& path) {
  CAutoLock guard(&lock_);
  if (writer_) return true;
  std::unique_ptr<CRecWriter> writer = CRecWriter::CreateRecWriter(path);
  if (!writer->OpenWriter(path)) return false;
  writer_ = std::move(writer);
  refused_.reset();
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
  CAutoLock guard(&lock_);
  if (IsValidStreamAttr(attr_)) Stop();
  attr_ = attr;
  WriteHead();
}

void StreamRecorder::OnFrame(FrameType type, uint64_t stamp, Bytes payload, bool refused) {
  CAutoLock guard(&lock_);
  const Offer offer{type, stamp, payload.size()};
  // Only the very next frame is taken for the refused one, so that a later frame that merely looks like it is kept.
  const bool written_before = std::exchange(refused_, std::nullopt) == offer;
  if (!writer_) return;
  // One packet of sound that an MP4 writer can't decode is no reason to lose all that follows. When it is the disk that
  // fails, the next picture shows it.
  if (!written_before && !writer_->WriteFrame(type, stamp, payload, nullptr) && IsVideoFrame(type))
    return StopAfterFailure();
  if (refused) refused_ = offer;
}

void StreamRecorder::WriteHead() {
  if (writer_ && IsValidStreamAttr(attr_) && !writer_->SetFileHead(BytesOf(attr_))) StopAfterFailure();
}

void StreamRecorder::StopAfterFailure() {
  Log(kLogNotice, "%s the recording ends, since it can't be written", "StreamRecorder::StopAfterFailure");
  Stop();
}

}  // namespace davoravevor
