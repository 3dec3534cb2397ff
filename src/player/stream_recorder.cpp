#include "player/stream_recorder.h"

#include <algorithm>
#include <cstring>

#include "foundation/log.h"

namespace davoravevor {
namespace {

// A close that the disk refuses is tried again after these waits, each twice the one before.
constexpr std::chrono::milliseconds kFirstCloseRetry{250};
constexpr std::chrono::milliseconds kLastCloseRetry{8000};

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

void StreamRecorder::Allow(bool allowed) {
  CAutoLock session(&session_lock_);
  allowed_ = allowed;
  if (!allowed) End();
}

bool StreamRecorder::Start(const std::string& path) {
  CAutoLock session(&session_lock_);
  {
    CAutoLock guard(&lock_);
    if (taking_) return true;
  }
  // One that ended by itself finishes first: its file may still be written.
  StopRecording();
  if (!allowed_) return false;
  std::unique_ptr<CRecWriter> writer = CRecWriter::CreateRecWriter(path);
  if (!writer->OpenWriter(path)) return false;
  writer_ = std::move(writer);
  {
    CAutoLock guard(&lock_);
    taking_ = true;
    closed_ = close_over_ = lost_ = kept_picture_ = false;
    ended_.reset();
    head_ = {};
    const std::lock_guard progress(progress_mutex_);
    finished_ = jobs_;
  }
  {
    CAutoLock guard(&lock_);
    QueueHead();
  }
  if (thread_.StartThread(&StreamRecorder::WriteLoop, this)) return true;
  {
    CAutoLock guard(&lock_);
    taking_ = false;
    DropQueued();
  }
  writer_.reset();
  return false;
}

StreamRecorder::Outcome StreamRecorder::Stop() {
  CAutoLock session(&session_lock_);
  const std::optional<Outcome> outcome = StopRecording();
  CAutoLock guard(&lock_);
  const Outcome told = outcome.value_or(ended_.value_or(Outcome::kNothing));
  ended_.reset();
  return told;
}

void StreamRecorder::End() {
  CAutoLock session(&session_lock_);
  const std::optional<Outcome> outcome = StopRecording();
  CAutoLock guard(&lock_);
  if (outcome && *outcome != Outcome::kWhole) ended_ = outcome;
}

std::optional<StreamRecorder::Outcome> StreamRecorder::StopRecording() {
  if (!writer_) return std::nullopt;
  {
    CAutoLock guard(&lock_);
    taking_ = false;
  }
  // The thread writes what was taken, and then closes the file or makes a last attempt at it.
  thread_.StopThread();
  writer_.reset();
  CAutoLock guard(&lock_);
  for (std::optional<Offer>& mark : refused_) {
    if (!mark || mark->written != Written::kFailed) continue;
    lost_ = true;  // it didn't come again while this recording ran
    mark.reset();
  }
  if (closed_ && !lost_) return Outcome::kWhole;
  return kept_picture_ ? Outcome::kFramesLost : Outcome::kNothing;
}

StreamRecorder::Status StreamRecorder::GetStatus() const {
  CAutoLock guard(&lock_);
  if (!taking_) return Status::kNotRecording;
  const bool awaits_offer = std::ranges::any_of(
      refused_, [](const std::optional<Offer>& mark) { return mark && mark->written == Written::kFailed; });
  return lost_ || awaits_offer ? Status::kRecordingWithLosses : Status::kRecording;
}

void StreamRecorder::Flush() {
  uint64_t last = 0;
  {
    CAutoLock guard(&lock_);
    last = jobs_;
  }
  std::unique_lock progress(progress_mutex_);
  progress_.wait(progress, [&] { return finished_ >= last; });
}

void StreamRecorder::OnStreamAttr(const StreamAttr& attr) {
  // A damaged stream may carry such a block; it tells nothing of the stream, and the valid one kept still holds.
  if (!IsValidStreamAttr(attr)) return;
  {
    CAutoLock guard(&lock_);
    attr_ = attr;
    if (!IsValidStreamAttr(head_)) return QueueHead();
    if (IsSameStream(head_, attr)) return;
  }
  End();
}

void StreamRecorder::OnFrame(FrameType type, uint64_t stamp, Bytes payload, bool refused) {
  const std::optional<Medium> medium = MediumOf(type);
  if (!medium) return;
  CAutoLock guard(&lock_);
  std::optional<Offer>& mark = refused_[*medium];
  const bool same = mark && IsOfferedAgain(*mark, type, stamp, payload);
  // A refused frame whose write failed is written when it comes again.
  const bool written_before = same && mark->written != Written::kFailed;
  // Taken at last, or given up on for a newer frame of its medium: either way it won't come again.
  if (!written_before || !refused) {
    if (mark && mark->written == Written::kFailed && !same) lost_ = true;
    mark.reset();
  }
  if (!taking_ || written_before) return;
  if (Queue(*medium, type, stamp, payload) && refused) {
    mark = Offer{type, stamp, payload.size(), Checksum(payload), jobs_, Written::kQueued};
  }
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

void StreamRecorder::QueueHead() {
  if (!taking_ || !IsValidStreamAttr(attr_)) return;
  if (Queue(std::nullopt, 0, 0, BytesOf(attr_))) head_ = attr_;
}

bool StreamRecorder::Queue(std::optional<Medium> medium, FrameType type, uint64_t stamp, Bytes payload) {
  const auto now = std::chrono::steady_clock::now();
  if (queued_bytes_ + payload.size() > kMaxQueuedBytes ||
      (!queue_.empty() && now - queue_.front().taken > kMaxQueuedTime)) {
    lost_ = true;
    EndTaking("the disk falls behind");
    return false;
  }
  Job& job = queue_.emplace_back();
  job.number = ++jobs_;
  job.medium = medium;
  job.type = type;
  job.stamp = stamp;
  job.taken = now;
  if (!spare_.empty()) {
    job.bytes = std::move(spare_.back());
    spare_.pop_back();
  }
  job.bytes.assign(payload.begin(), payload.end());
  queued_bytes_ += payload.size();
  thread_.Wake();
  return true;
}

void StreamRecorder::EndTaking(const char* why) {
  Log(kLogNotice, "%s the recording ends: %s", "StreamRecorder::EndTaking", why);
  taking_ = false;
  thread_.Wake();  // to finish the file
}

void StreamRecorder::DropQueued() {
  for (const Job& job : queue_) {
    if (!job.medium) continue;
    std::optional<Offer>& mark = refused_[*job.medium];
    if (mark && mark->job == job.number) mark.reset();  // not written, so nothing of it is to be left out later
  }
  queue_.clear();
  queued_bytes_ = 0;
  FinishJobs(jobs_);
}

uint32_t StreamRecorder::WriteLoop(void* self) {
  auto& recorder = *static_cast<StreamRecorder*>(self);
  std::chrono::milliseconds retry = kFirstCloseRetry;
  uint32_t wait_ms = kInfinite;
  do {
    recorder.WriteQueued();
    wait_ms = kInfinite;
    bool to_close = false;
    {
      CAutoLock guard(&recorder.lock_);
      // Frames taken meanwhile go into the file before its close.
      if (!recorder.queue_.empty()) {
        wait_ms = 0;
        continue;
      }
      to_close = !recorder.taking_ && !recorder.close_over_;
    }
    if (to_close && !recorder.TryClose()) {
      wait_ms = static_cast<uint32_t>(retry.count());
      retry = std::min(retry * 2, kLastCloseRetry);
    }
  } while (recorder.thread_.WaitForWork(wait_ms));

  recorder.WriteQueued();
  bool to_close = false;
  {
    CAutoLock guard(&recorder.lock_);
    to_close = !recorder.close_over_;
  }
  if (to_close && !recorder.TryClose()) {
    Log(kLogNotice, "%s the file can't be finished, and keeps what was written", "StreamRecorder::WriteLoop");
    CAutoLock guard(&recorder.lock_);
    recorder.close_over_ = true;
  }
  recorder.FinishAllJobs();
  return 0;
}

void StreamRecorder::WriteQueued() {
  for (;;) {
    Job job;
    {
      CAutoLock guard(&lock_);
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      queued_bytes_ -= job.bytes.size();
    }
    const bool written =
        job.medium ? writer_->WriteFrame(job.type, job.stamp, job.bytes, nullptr) : writer_->SetFileHead(job.bytes);
    {
      CAutoLock guard(&lock_);
      OnWritten(job, written);
      spare_.push_back(std::move(job.bytes));
    }
    FinishJobs(job.number);
  }
}

void StreamRecorder::OnWritten(const Job& job, bool written) {
  if (!job.medium) {
    if (written) return;
    EndTaking("its head can't be written");
    return DropQueued();
  }
  std::optional<Offer>& mark = refused_[*job.medium];
  const bool marked = mark && mark->job == job.number;
  if (written) {
    if (marked) mark->written = Written::kYes;
    if (IsIFrame(job.type)) kept_picture_ = true;
    return;
  }
  if (*job.medium == kSound) {
    Log(kLogNotice, "%s a piece of sound can't be written", "StreamRecorder::OnWritten");
    // Offered again, it is tried again; given up on, it is lost.
    if (marked) {
      mark->written = Written::kFailed;
    } else {
      lost_ = true;
    }
    return;
  }
  if (marked) mark.reset();
  lost_ = true;
  EndTaking("a frame can't be written");
  DropQueued();
}

bool StreamRecorder::TryClose() {
  const bool closed = writer_->CloseWriter();
  const bool over = closed || !writer_->IsCloseUnfinished();
  CAutoLock guard(&lock_);
  closed_ = closed;
  close_over_ = over;
  return over;
}

void StreamRecorder::FinishJobs(uint64_t last) {
  {
    const std::lock_guard progress(progress_mutex_);
    finished_ = std::max(finished_, last);
  }
  progress_.notify_all();
}

void StreamRecorder::FinishAllJobs() {
  uint64_t last = 0;
  {
    CAutoLock guard(&lock_);
    last = jobs_;
  }
  FinishJobs(last);
}

}  // namespace davoravevor
