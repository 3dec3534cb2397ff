// Opening, closing and setting up a stream.

#include "player/stream_player.h"

#include <algorithm>

#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/settings.h"

namespace davoravevor {
namespace {

constexpr int32_t kAudioQueueBytes = 480000;

struct QueueSize {
  uint8_t resolution;
  int32_t bytes;
  const char* log_line;
};

constexpr QueueSize kVideoQueueSizes[] = {
    {ZOVORURE_RESOLUTION_D1, 6 << 20, "%s D1 Relloc Frame Buffer"},
    {ZOVORURE_RESOLUTION_720P, 12 << 20, "%s 720P Relloc Frame Buffer"},
    {ZOVORURE_RESOLUTION_1080P, 24 << 20, "%s 1080P Relloc Frame Buffer"},
};

uint32_t ReadDelay(const char* key, int32_t fallback) {
  // Clamped while still signed: a setting of -1 would otherwise turn into a delay of over four
  // billion milliseconds.
  return std::max(ReadConfigInt("CONFIG", key, fallback), 0);
}

}  // namespace

CPlayerStream::CPlayerStream(const void* group, const GroupClock* group_clock)
    : CBasePlayer(group),
      group_clock_(group_clock),
      delay_control_(ReadConfigInt("CONFIG", "VideoDelayEnable", 1) != 0),
      delays_(Delays{ReadDelay("VideoMinDelay", 2000), ReadDelay("VideoMaxDelay", 6000)}) {}

CPlayerStream::~CPlayerStream() {
  CloseStream();
}

int CPlayerStream::OpenStream(uint32_t video_queue_bytes, uint32_t draw_option) {
  CAutoLock control(&control_lock_);
  // CloseStream takes the control lock again, so the lock has to let its holder re-enter. Opening
  // an open stream is thus a full close and a fresh start.
  if (open_) CloseStream();
  const bool temp_file_mode = mode_ == ZOVORURE_STREAM_TEMP_FILE;
  if (temp_file_mode && !store_.IsOpen()) store_.Open();
  display_.SetDisplayOption(draw_option);
  // A size that makes no sense leaves the queue without storage, and it grows with the first frame.
  video_queue_.Create(kQueueFrames, static_cast<int32_t>(video_queue_bytes));
  audio_queue_.Create(kQueueFrames, kAudioQueueBytes);
  CreateADecoder(ZOVORURE_AUDIO_DEFAULT);
  wave_out_.SetLongThreshold(!temp_file_mode);
  {
    const PlayLock::Guard guard(play_lock_);
    ApplyVideoSetup({});
    Reset();
    running_ = true;
  }
  // The threads start last, once the queues, the decoders and the play state that they work on are
  // in place.
  StartThreads();
  open_ = true;
  recorder_.Allow(true);
  return ZOVORURE_OK;
}

int CPlayerStream::CloseStream() {
  if (InCallback()) return ZOVORURE_ERROR;
  CAutoLock control(&control_lock_);
  open_ = false;
  // The threads end before the decoder and the store are closed under them, and before this call
  // takes the play lock: their play steps run under that lock, so waiting for them while holding
  // it could block for good.
  StopThreads();
  // Not under the play lock: the file may take a while to finish.
  recorder_.Allow(false);
  const PlayLock::Guard guard(play_lock_);
  running_ = false;
  CloseDecoder();
  store_.Close();
  return ZOVORURE_OK;
}

int CPlayerStream::ResetStream() {
  if (InCallback()) return ZOVORURE_ERROR;
  CAutoLock control(&control_lock_);
  // Ended before the play lock is taken, as in CloseStream, so that finishing the file doesn't
  // hold up play.
  recorder_.End();
  const PlayLock::Guard guard(play_lock_);
  Reset();
  return ZOVORURE_OK;
}

// Brings play back to the state before the first frame, while the decoders, the mode and the
// delays stay. Callers hold both the control lock, which keeps host input out, and the play lock,
// which keeps the play step out.
void CPlayerStream::Reset() {
  DropQueued();
  read_ahead_ = {};
  store_.Clear();
  if (parser_) parser_->Reset();
  // 0 means that no picture has been shown: IntervalTo then ignores the learned stamp steps, and
  // GetPlayStamp falls back to the last stamp.
  play_position_ = 0;
  last_released_stamp_ = 0;
  clock_.ResetPlayTick();
  // P-frames build on frames that were just dropped, so InputVideoFrame passes over everything
  // until an I-frame is queued.
  input_waits_for_i_frame_ = true;
  owes_picture_ = true;
  buffering_ = Buffering::kMinDelay;
  ForgetLeap();
}

int CPlayerStream::SetStreamMode(uint32_t mode) {
  if (InCallback()) return ZOVORURE_ERROR;
  CAutoLock control(&control_lock_);
  const PlayLock::Guard guard(play_lock_);
  const bool temp_file_mode = mode == ZOVORURE_STREAM_TEMP_FILE;
  // A mode that is neither temporary file nor direct counts as live, so an unknown number is
  // accepted rather than refused.
  const auto wanted =
      static_cast<uint8_t>(temp_file_mode || mode == ZOVORURE_STREAM_DIRECT ? mode : uint32_t{ZOVORURE_STREAM_LIVE});
  // Live or direct play that is told its mode again goes on where it is. The temporary file's mode starts a new file.
  if (wanted == mode_ && !temp_file_mode) return ZOVORURE_OK;
  mode_ = wanted;
  buffering_ = Buffering::kMinDelay;
  ForgetLeap();
  clock_.ResetPlayTick();
  // Frames that were never read back go with the file, and those after them can't be decoded without them.
  if (store_.GetRemaining() > 0) input_waits_for_i_frame_ = true;
  read_ahead_ = {};
  store_.Close();
  if (temp_file_mode) store_.Open();
  wave_out_.SetLongThreshold(!temp_file_mode);
  // Under the old mode the play thread may be in an endless wait, which DirectStep and JitterStep
  // both ask for when they have nothing to show; without a wake it wouldn't notice the new mode.
  play_thread_.Wake();
  decode_thread_.Wake();
  return ZOVORURE_OK;
}

int CPlayerStream::SetStreamAttr(Bytes block) {
  if (InCallback()) return ZOVORURE_ERROR;
  CAutoLock control(&control_lock_);
  if (!open_ || block.size() < sizeof(StreamAttr)) return ZOVORURE_OK;
  const auto attr = Load<StreamAttr>(block);
  // The recorder gets the block before the validity check, so it also sees attributes that play
  // ignores.
  recorder_.OnStreamAttr(attr);
  if (!IsValidStreamAttr(attr)) return ZOVORURE_OK;

  if (attr.audio_codec != audio_codec_ || !IsValidAudioCoder(attr.audio_codec)) CreateADecoder(attr.audio_codec);

  const VideoSetup setup = SetupOf(attr);
  const QueueSize* size = std::ranges::find(kVideoQueueSizes, setup.resolution, &QueueSize::resolution);
  // A resolution that isn't in the table leaves the queue's size alone. The test for the end comes
  // first, since the entry there can't be read.
  const bool resize = size != std::end(kVideoQueueSizes) && size->bytes != video_queue_.GetSize();

  bool reset = false;
  {
    const PlayLock::Guard guard(play_lock_);
    // ApplyVideoSetup has to stand on the left: with `resize` first, the short circuit would skip
    // the decoder change whenever the queue is resized too.
    reset = ApplyVideoSetup(setup) || resize;
    if (reset) Reset();
    if (resize) {
      video_queue_.ReAllocFrame(kQueueFrames, size->bytes);
      Log(kLogTrace, size->log_line, "CPlayerStream::SetStreamAttr");
    }
  }
  // The input waits for the control lock, so no frame comes between the reset and the recording's end.
  if (reset) recorder_.End();
  return ZOVORURE_OK;
}

// Does nothing when the decoder already fits, restarts it when only the resolution differs, and
// creates another when the codec differs or, with g_nWaterEnable set, the hisilicon flag does. The
// decoder lock is taken inside the play lock, the same order as in CatchUp; the reverse order
// elsewhere could deadlock.
bool CPlayerStream::ApplyVideoSetup(const VideoSetup& setup) {
  CAutoLock guard(&video_decoder_lock_);
  const bool suits = video_decoder_ && video_decoder_->type() == DecoderCodec(setup) &&
                     (!g_nWaterEnable || video_decoder_->hisilicon_flag() == setup.hisilicon);
  if (suits && video_decoder_->resolution() == setup.resolution) return false;

  video_queue_.Reset();  // before the decode thread can give one of these frames to the wrong decoder
  if (suits) {
    video_decoder_->SetResolution(setup.resolution);
    video_decoder_->UninitDecoder();
    video_decoder_->InitDecoder();
  } else {
    CreateVDecoder(setup);
  }
  return true;
}

int CPlayerStream::SetPlayBuffer(uint32_t bytes) {
  video_queue_.ReAllocFrame(kQueueFrames, static_cast<int32_t>(bytes));
  return ZOVORURE_OK;
}

int CPlayerStream::GetSourceBufferRemain(uint32_t* bytes) const {
  *bytes = video_queue_.GetFreeBytes();
  return ZOVORURE_OK;
}

int CPlayerStream::GetPlayStamp(uint64_t* stamp) const {
  // Read once, so that the value tested is the value returned even if play moves on in between.
  const uint64_t position = play_position_;
  *stamp = position != 0 ? position : GetLastStamp();
  return ZOVORURE_OK;
}

int CPlayerStream::StartPlayRecord(const void* path, uint32_t path_kind) {
  // A null path is turned down before the recorder is touched.
  return path && recorder_.Start(PathFromHost(path, path_kind)) ? ZOVORURE_OK : ZOVORURE_NOT_DONE;
}

int CPlayerStream::StopPlayRecord() {
  // A recording with gaps has its own code, so the host can tell it from one that came to nothing.
  switch (recorder_.Stop()) {
    case StreamRecorder::Outcome::kWhole:
      return ZOVORURE_OK;
    case StreamRecorder::Outcome::kFramesLost:
      return ZOVORURE_FRAMES_LOST;
    case StreamRecorder::Outcome::kNothing:
      break;
  }
  return ZOVORURE_NOT_DONE;
}

int CPlayerStream::GetPlayRecordStatus() const {
  // OK here means that a recording is running without losses so far; no recording at all gives
  // ZOVORURE_NOT_DONE.
  switch (recorder_.GetStatus()) {
    case StreamRecorder::Status::kRecording:
      return ZOVORURE_OK;
    case StreamRecorder::Status::kRecordingWithLosses:
      return ZOVORURE_FRAMES_LOST;
    case StreamRecorder::Status::kNotRecording:
      break;
  }
  return ZOVORURE_NOT_DONE;
}

}  // namespace davoravevor
