#include "player/stream_recorder.h"

#include "foundation/log.h"

namespace davoravevor {

bool StreamRecorder::Start(const std::string& path) {
  CAutoLock guard(&lock_);
  if (writer_) return true;
  std::unique_ptr<CRecWriter> writer = CRecWriter::CreateRecWriter(path);
  if (!writer->OpenWriter(path)) return false;
  writer_ = std::move(writer);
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

void StreamRecorder::OnFrame(FrameType type, uint64_t stamp, Bytes payload) {
  CAutoLock guard(&lock_);
  // One packet of sound that an MP4 writer can't decode is no reason to lose all that follows. When it is the disk that
  // fails, the next picture shows it.
  if (writer_ && !writer_->WriteFrame(type, stamp, payload, nullptr) && IsVideoFrame(type)) StopAfterFailure();
}

void StreamRecorder::WriteHead() {
  if (writer_ && IsValidStreamAttr(attr_) && !writer_->SetFileHead(BytesOf(attr_))) StopAfterFailure();
}

void StreamRecorder::StopAfterFailure() {
  Log(kLogNotice, "%s the recording ends, since it can't be written", "StreamRecorder::StopAfterFailure");
  Stop();
}

}  // namespace davoravevor
