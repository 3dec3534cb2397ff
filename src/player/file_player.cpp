#include "player/file_player.h"

#include <utility>

#include "audio/codecs/voice_frame.h"
#include "foundation/log.h"

namespace davoravevor {
namespace {

constexpr uint32_t kVideoQueueFrames = 300;
constexpr int32_t kVideoQueueBytes = 1536000;
constexpr uint32_t kAudioQueueFrames = 1000;
constexpr int32_t kAudioQueueBytes = 512000;
constexpr int kReadAheadFrames = 10;

}  // namespace

CPlayerFile::~CPlayerFile() {
  CloseFile();
}

int CPlayerFile::OpenFile(const char* path, uint32_t draw_option) {
  const PlayLock::Guard guard(play_lock_);
  reader_ = CRecFile::CreateRecFile(path);
  if (!reader_) {
    Log(kLogTrace, "%s m_pRecFile=NULL", "CPlayerFile::OpenFile");
    return ZOVORURE_NOT_DONE;
  }
  reader_->Rewind();
  info_ = reader_->GetFileInfo();
  display_.SetDisplayOption(draw_option);
  video_queue_.Create(kVideoQueueFrames, kVideoQueueBytes);
  audio_queue_.Create(kAudioQueueFrames, kAudioQueueBytes);
  {
    CAutoLock decoder_guard(&video_decoder_lock_);
    CreateVDecoder({.codec = info_.stream_attr ? info_.stream_attr->video_codec : uint32_t{ZOVORURE_VIDEO_H264}});
  }
  CreateADecoder(info_.audio_codec);
  has_reader_ = true;
  return ZOVORURE_OK;
}

int CPlayerFile::CloseFile() {
  if (InCallback()) return ZOVORURE_ERROR;
  CAutoLock control(ControlLockUnlessPlayThread());
  Stop();
  const PlayLock::Guard guard(play_lock_);
  has_reader_ = false;
  running_ = false;
  reader_.reset();
  CloseDecoder();
  return ZOVORURE_OK;
}

int CPlayerFile::Play() {
  if (InCallback()) return ZOVORURE_ERROR;
  CAutoLock control(ControlLockUnlessPlayThread());
  Stop();
  {
    const PlayLock::Guard guard(play_lock_);
    if (!reader_) return ZOVORURE_NOT_DONE;
    DropQueued();
    read_ahead_ = {};
    MoveReaderTo(last_read_ = std::nullopt);
    SetEndOfFile(false);
    play_position_ = 0;
    clock_.SetPlayRate(0);
    clock_.ResetPlayTick();
    running_ = true;
  }
  if (!play_thread_.IsCurrentThread()) StartThreads();
  return ZOVORURE_OK;
}

int CPlayerFile::Stop() {
  if (InCallback()) return ZOVORURE_ERROR;
  CAutoLock control(ControlLockUnlessPlayThread());
  // From the end callback the threads stay, asleep, until the host's next stop; so it can start play again, too.
  if (!play_thread_.IsCurrentThread()) StopThreads();
  {
    const PlayLock::Guard guard(play_lock_);
    running_ = false;
  }
  StopSound();
  return ZOVORURE_OK;
}

uint32_t CPlayerFile::PlayStep() {
  if (!clock_.IsFastPlay() && !i_frames_only_) ResumeFromPictureOnScreen();
  const int queued = video_queue_.GetFrameNum();
  if (!clock_.IsFastPlay()) {
    if (queued < kReadAheadFrames) ReadFrames(kReadAheadFrames);
  } else if (queued == 0) {
    ReadNextIFrame();
  }
  if (i_frames_only_) read_ahead_.OnSkipped();

  if (const std::optional<uint32_t> interval = GetFrameInterval()) return DisplayWhenDue(*interval);
  NotifyEnd(kReachedEnd);
  return kInfinite;
}

void CPlayerFile::NotifyEnd(EndReason reason) {
  if (!end_of_file_ || !IsVideoDry()) return;
  clock_.ResetPlayTick();  // time spent at the end isn't made up
  if (on_end_.IsSet() && !std::exchange(end_notified_, true)) due_end_ = reason;
}

void CPlayerFile::AfterPlayStep() {
  if (const std::optional<EndReason> reason = std::exchange(due_end_, std::nullopt)) on_end_(*reason);
}

bool CPlayerFile::ReadFrames(int count) {
  int queued = 0;
  while (queued < count) {
    const RecFramePtr frame = reader_->ReadFrame();
    SetEndOfFile(!frame);
    if (!frame) break;
    if (IsAudioFrame(frame->type)) {
      QueueAudio(*frame);
    } else if (IsVideoFrame(frame->type)) {
      QueueVideo(*frame);
      ++queued;
    }
  }
  return queued > 0;
}

bool CPlayerFile::QueueLoneIFrame(const RecFramePtr& frame) {
  SetEndOfFile(!frame);
  if (!frame) return false;
  read_ahead_.OnSkipped();
  QueueGap(frame->stamp);
  QueueVideo(*frame);
  QueueDrain(frame->stamp);
  return true;
}

void CPlayerFile::QueueVideo(const RecFrame& frame) {
  const Bytes payload = frame.payload();
  if (std::ssize(payload) > video_queue_.GetFreeBytes()) {
    video_queue_.ReAllocFrame(kVideoQueueFrames, 2 * (video_queue_.GetUsedBytes() + static_cast<int>(payload.size())));
  }
  video_queue_.WriteFrame(frame.type, frame.stamp, payload);
  read_ahead_.OnQueued(frame.stamp, frame.position);
  last_read_ = frame.position;
  decode_thread_.Wake();
}

void CPlayerFile::QueueAudio(const RecFrame& frame) {
  const auto queue = [&](Bytes piece) { audio_queue_.WriteFrame(frame.type, frame.stamp, piece); };
  if (IsVoiceEngineCodec(audio_codec_)) {
    ForEachVoiceFrame(frame.payload(), queue);
  } else {
    queue(frame.payload());
  }
}

void CPlayerFile::SetEndOfFile(bool reached) {
  if (reached && !end_of_file_) QueueDrain(play_position_);
  end_of_file_ = reached;
  if (!reached) end_notified_ = false;
}

// To just behind a video record, or to the beginning.
void CPlayerFile::MoveReaderTo(std::optional<uint64_t> position) {
  if (!position || !reader_->SetCurrentFrame(*position)) reader_->Rewind();
}

bool CPlayerFile::JumpToIFrame(IFrameSearch which) {
  if (!reader_) return false;
  MoveReaderTo(read_ahead_.ShownPosition());
  if (which == IFrameSearch::kCurrent) {
    // The one before the following frame.
    for (RecFramePtr frame = reader_->ReadFrame(); frame && !IsVideoFrame(frame->type);) frame = reader_->ReadFrame();
  }
  const RecFramePtr frame = which == IFrameSearch::kNext ? reader_->NextIFrame() : reader_->PrevIFrame();
  if (!frame) {
    MoveReaderTo(last_read_);
    return false;
  }
  DropQueued(which == IFrameSearch::kCurrent);
  SetEndOfFile(false);
  QueueVideo(*frame);
  return true;
}

int CPlayerFile::PlayOneIFrame(bool forward) {
  if (InCallback()) return ZOVORURE_ERROR;
  Pause(true);
  const PlayLock::Guard guard(play_lock_);
  if (!JumpToIFrame(forward ? IFrameSearch::kNext : IFrameSearch::kPrevious)) return ZOVORURE_ERROR;
  ShowNextPicture();
  return ZOVORURE_OK;
}

int CPlayerFile::SetPlayTime(uint32_t ms) {
  if (InCallback()) return ZOVORURE_ERROR;
  const PlayLock::Guard guard(play_lock_);
  if (!reader_ || !reader_->Seek(static_cast<int32_t>(ms))) return ZOVORURE_NOT_DONE;
  DropQueued();
  Prefill();
  return ZOVORURE_OK;
}

bool CPlayerFile::Prefill() {
  ReadFrames(1);
  return ShowNextPicture();
}

int CPlayerFile::GetPlayTime(uint32_t* ms) {
  if (!has_reader_) return ZOVORURE_NOT_DONE;
  const uint64_t position = play_position_;
  *ms = position > info_.u64FileBegPts ? static_cast<uint32_t>((position - info_.u64FileBegPts) / 1000) : 0;
  return ZOVORURE_OK;
}

int CPlayerFile::GetFileInfo(RecFileSummary* summary) const {
  if (!has_reader_) return ZOVORURE_NOT_DONE;
  *summary = info_.Summary();
  return ZOVORURE_OK;
}

int CPlayerFile::SetEndCallBack(void* user, EndCallBack function) {
  on_end_.Set(user, function, !InCallback());
  play_thread_.Wake();
  return ZOVORURE_OK;
}

}  // namespace davoravevor
