#include "player/stream_recorder.h"

#include <algorithm>
#include <cstring>

#include "foundation/log.h"

namespace davoravevor {
namespace {

// FNV-1a: a frame offered again has the same bytes, and one that merely looks like it almost never does.
uint64_t Checksum(Bytes payload) {
  uint64_t hash = 0xcbf29ce484222325;
  for (const uint8_t byte : payload) hash = (hash ^ byte) * 0x100000001b3;
  return hash;
}

// What a recording takes from the head: a block again with these is the same stream.
bool IsSameStream(const StreamAttr& a, const StreamAttr& b) {
  return a.video_codec == b.video_codec && a.resolution == b.resolution && a.audio_codec == b.audio_codec &&
         std::memcmp(a.audio_params, b.audio_params, sizeof a.audio_params) == 0;
}

}  // namespace

bool StreamRecorder::Start(const std::string& path) {
  CAutoLock guard(&lock_);
  if (writer_) return true;
  std::unique_ptr<CRecWriter> writer = CRecWriter::CreateRecWriter(path);
  if (!writer->OpenWriter(path)) return false;
  writer_ = std::move(writer);
  head_ = {};
  lost_ = false;
  WriteHead();
  return IsRecording();
}

bool StreamRecorder::Stop() {
  CAutoLock guard(&lock_);
  const std::unique_ptr<CRecWriter> writer = std::move(writer_);
  return writer && writer->CloseWriter() && !lost_;
}

bool StreamRecorder::IsRecording() const {
  CAutoLock guard(&lock_);
  return writer_ != nullptr;
}

void StreamRecorder::OnStreamAttr(const StreamAttr& attr) {
  // A damaged stream may carry such a block; it tells nothing of the stream, and the valid one kept still holds.
  if (!IsValidStreamAttr(attr)) return;
  CAutoLock guard(&lock_);
  attr_ = attr;
  if (!IsValidStreamAttr(head_)) return WriteHead();
  if (!IsSameStream(head_, attr)) Stop();
}

void StreamRecorder::OnFrame(FrameType type, uint64_t stamp, Bytes payload, bool refused) {
  const std::optional<Medium> medium = MediumOf(type);
  if (!medium) return;
  CAutoLock guard(&lock_);
  std::optional<Offer>& mark = refused_[*medium];
  const bool written_before = mark && IsOfferedAgain(*mark, type, stamp, payload);
  // Taken at last, or given up on for a newer frame of its medium: either way it won't come again.
  if (!written_before || !refused) mark.reset();
  if (!writer_ || written_before) return;
  if (writer_->WriteFrame(type, stamp, payload, nullptr)) {
    if (refused) mark = Offer{type, stamp, payload.size(), Checksum(payload)};
    return;
  }
  if (*medium != kSound) return StopAfterFailure();
  // Offered again, it is tried again.
  Log(kLogNotice, "%s a piece of sound can't be written", "StreamRecorder::OnFrame");
  lost_ = true;
}

std::optional<StreamRecorder::Medium> StreamRecorder::MediumOf(FrameType type) {
  switch (WithoutChannel(type)) {
    case ZOVORURE_FRAME_I:
    case ZOVORURE_FRAME_P:
      return kVideo;
    case ZOVORURE_FRAME_AUDIO:
      return kSound;
    case ZOVORURE_FRAME_USER_DATA:
      return kUserData;
    default:
      return std::nullopt;
  }
}

// The bytes are read only for a frame that may be that one.
bool StreamRecorder::IsOfferedAgain(const Offer& refused, FrameType type, uint64_t stamp, Bytes payload) {
  return refused.type == type && refused.stamp == stamp && refused.length == payload.size() &&
         refused.checksum == Checksum(payload);
}

void StreamRecorder::WriteHead() {
  if (!writer_ || !IsValidStreamAttr(attr_)) return;
  if (!writer_->SetFileHead(BytesOf(attr_))) return StopAfterFailure();
  head_ = attr_;
}

void StreamRecorder::StopAfterFailure() {
  Log(kLogNotice, "%s the recording ends, since it can't be written", "StreamRecorder::StopAfterFailure");
  Stop();
}

}  // namespace davoravevor
