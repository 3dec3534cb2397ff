// The way from the host's input calls into the frame queues.

#include <algorithm>

#include "foundation/log.h"
#include "foundation/tick.h"
#include "player/stream_audio_cutter.h"
#include "player/stream_player.h"

namespace davoravevor {
namespace {

constexpr uint64_t kLargestVideoQueue = 256 << 20;

}  // namespace

int CPlayerStream::InputFrameData(FrameType type, uint64_t stamp, Bytes payload) {
  if (InCallback()) return ZOVORURE_ERROR;
  CAutoLock control(&control_lock_);
  if (!open_) return ZOVORURE_ERROR;
  if (type == ZOVORURE_FRAME_STREAM_ATTR) return SetStreamAttr(payload);
  if (type == ZOVORURE_FRAME_RESERVED) return ZOVORURE_TYPE_REFUSED;

  const bool first_i_frame = IsIFrame(type) && !i_frame_received_.exchange(true);
  if (!store_.IsOpen()) return RouteFrame(type, stamp, payload, true);

  // Recorded as it arrives: play may read a frame back again, or pass over it.
  const bool stored = store_.WriteTempFrame(type, stamp, payload);
  recorder_.OnFrame(type, stamp, payload, !stored);
  if (!stored) return ZOVORURE_BUFFER_FULL;
  // With entries ahead of this one, the play thread isn't waiting for input.
  if (first_i_frame || store_.GetRemaining() == 1) play_thread_.Wake();
  return ZOVORURE_OK;
}

int CPlayerStream::RouteFrame(FrameType type, uint64_t stamp, Bytes payload, bool from_host) {
  int result = ZOVORURE_ERROR;
  switch (WithoutChannel(type)) {
    case ZOVORURE_FRAME_I:
    case ZOVORURE_FRAME_P:
      last_video_stamp_ = stamp;
      [[fallthrough]];
    case ZOVORURE_FRAME_USER_DATA:
      result = InputVideoFrame(type, last_video_stamp_, payload);
      break;
    case ZOVORURE_FRAME_AUDIO:
      result = InputAudioFrame(type, stamp, payload);
      break;
  }
  // A player that can't keep up costs the recording nothing: the host offers a refused frame again. A frame read back
  // from the temporary file was recorded when it arrived.
  if (from_host) recorder_.OnFrame(type, stamp, payload, result == ZOVORURE_BUFFER_FULL);
  return result;
}

int CPlayerStream::InputVideoFrame(FrameType type, uint64_t stamp, Bytes payload) {
  if (input_waits_for_i_frame_ && !IsIFrame(type)) return ZOVORURE_OK;
  // Before the frame is queued, so that live play, which notices the dropout once the frame is there, finds its stamp.
  if (mode_ == ZOVORURE_STREAM_LIVE && IsVideoFrame(type) && IsVideoDry()) came_after_dry_ = stamp;
  if (!video_queue_.WriteFrame(type, stamp, payload)) {
    GrowVideoQueue(payload.size());
    if (!video_queue_.WriteFrame(type, stamp, payload)) return ZOVORURE_BUFFER_FULL;
  }
  input_waits_for_i_frame_ = false;
  if (mode_ == ZOVORURE_STREAM_LIVE && IsVideoFrame(type)) steps_.OnFrame(stamp, GetTickCount());
  // The frames that would push a held-back picture out of the decoder aren't decoded in I-frame play.
  if (mode_ != ZOVORURE_STREAM_TEMP_FILE && i_frames_only_ && IsIFrame(type)) QueueDrain(stamp);
  decode_thread_.Wake();
  if (mode_ == ZOVORURE_STREAM_LIVE) play_thread_.Wake();
  return ZOVORURE_OK;
}

// The fewer frames it took to fill the bytes, the more they grow. A queue that is nearly full of frames stays.
void CPlayerStream::GrowVideoQueue(size_t frame_bytes) {
  constexpr const char* kName = "CPlayerStream::InputVideoFrame";
  constexpr uint32_t kNodes = kQueueFrames + 1;
  const uint32_t frames = video_queue_.GetFrameNum();
  if (frames >= kNodes * 8 / 10) {
    Log(kLogTrace, "%s full of frames (%u)", kName, frames);
    return;
  }
  const uint32_t factor = frames < kNodes / 4 ? 8 : frames < kNodes / 2 ? 4 : 2;
  const uint64_t size = video_queue_.GetSize();
  const uint64_t needed = video_queue_.GetUsedBytes() + frame_bytes;
  const uint64_t grown = std::min(std::max({size * factor, needed, uint64_t{1}}), kLargestVideoQueue);
  Log(kLogTrace, "%s full of bytes with %u frames, x%u", kName, frames, factor);
  if (grown > size && grown >= needed) video_queue_.ReAllocFrame(kQueueFrames, static_cast<int32_t>(grown));
}

int CPlayerStream::InputAudioFrame(FrameType type, uint64_t stamp, Bytes payload) {
  if (wave_out_.InputFirstAudioData(payload)) {
    audio_queue_.Reset();
    ReopenSound();
  }
  // Sound that no loudspeaker takes and no picture drops as it is shown would stay queued for good, and refuse all that
  // comes after it; the oldest makes room instead.
  if (!wave_out_.IsOpen() && IsVideoDry()) {
    while (std::ssize(payload) > audio_queue_.GetFreeBytes() && audio_queue_.ReadFrame()) continue;
  }
  if (std::ssize(payload) > audio_queue_.GetFreeBytes()) return ZOVORURE_BUFFER_FULL;
  QueueStreamAudio(audio_queue_, audio_codec_, type, stamp, payload);
  if (mode_ == ZOVORURE_STREAM_LIVE) play_thread_.Wake();
  return ZOVORURE_OK;
}

int CPlayerStream::InputStreamData(Bytes bytes) {
  if (InCallback()) return ZOVORURE_ERROR;
  CAutoLock control(&control_lock_);
  if (!open_) return ZOVORURE_ERROR;
  if (!parser_) {
    parser_ = std::make_unique<CParseData>();
    parser_->SetBufferSize(CParseData::kStreamBufferBytes);
  }
  DrainParsedFrames();
  if (!parser_->InputData(bytes)) return ZOVORURE_BUFFER_FULL;
  DrainParsedFrames();
  return ZOVORURE_OK;
}

void CPlayerStream::DrainParsedFrames() {
  while (const std::optional<ParsedFrame> frame = parser_->GetFrame()) {
    const FrameType type = MapParsedType(frame->type);
    if (IsVideoFrame(frame->type)) {
      if (InputVideoFrame(type, frame->stamp, frame->payload) != ZOVORURE_OK) break;
    } else if (FrameClass(frame->type) == kClassAudio) {
      // Waiting for room that nobody is making would hold up the video behind this frame for good.
      const bool room_will_come = wave_out_.IsOpen() && std::ssize(frame->payload) <= audio_queue_.GetSize();
      if (InputAudioFrame(type, frame->stamp, frame->payload) != ZOVORURE_OK && room_will_come) break;
    }
    parser_->ReleaseFrame(*frame);
  }
  parser_->Compact();
}

FrameType CPlayerStream::MapParsedType(FrameType parsed) {
  switch (parsed) {
    case ZOVORURE_FRAME_STREAM_ATTR:
    case ZOVORURE_FRAME_RESERVED:
    case ZOVORURE_FRAME_AUDIO:
      return parsed;
    case kClassIFrame:
      return ZOVORURE_FRAME_I;
    case kClassPFrame:
      return ZOVORURE_FRAME_P;
    case kStoredUserData:
      return ZOVORURE_FRAME_USER_DATA;
    default:
      return kStoredUserData;
  }
}

}  // namespace davoravevor
