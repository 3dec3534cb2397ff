// The video decoder and its thread.

#include <algorithm>
#include <array>
#include <utility>

#include "foundation/guarded.h"
#include "foundation/settings.h"
#include "platform/system.h"
#include "player/base_player.h"
#include "player/base_player_thunk.h"
#include "video/vdec_h264.h"
#include "video/vdec_hi265.h"
#include "video/vdec_his.h"

namespace davoravevor {
namespace {

constexpr FrameType kDrainMark = 0;  // an empty entry of the video queue; no frame has this type
constexpr FrameType kGapMark = 1;    // another: frames were left out here
constexpr int kSkipThreshold = 500;  // with so many frames waiting, decoding skips to the next I-frame

// A field of a StreamAttr, which needn't be terminated.
std::string_view TextOf(std::span<const char> field) {
  return {field.begin(), std::ranges::find(field, '\0')};
}

// Some recorders put a length where the first start code belongs.
void EnsureStartCode(MutableBytes frame) {
  constexpr std::array<uint8_t, 4> kStartCode = {0, 0, 0, 1};
  if (frame.size() < kStartCode.size() || (frame[0] == 0 && frame[1] == 0 && frame[2] == 1)) return;
  std::ranges::copy(kStartCode, frame.begin());
}

}  // namespace

uint32_t CBasePlayer::DecoderCodec(const VideoSetup& setup) {
  const int32_t fixed = g_nFixedDecoder;
  const bool overridden = !setup.hisilicon && !IsH265Codec(setup.codec) &&
                          (fixed == ZOVORURE_VIDEO_H264 || fixed == ZOVORURE_VIDEO_H264_HISILICON);
  return overridden ? fixed : setup.codec;
}

CBasePlayer::VideoSetup CBasePlayer::SetupOf(const StreamAttr& attr) {
  return {attr.video_codec, attr.use_hisilicon != 0, TextOf(attr.hisilicon_param1), TextOf(attr.hisilicon_param2),
          attr.resolution != 0 ? attr.resolution : uint8_t{ZOVORURE_RESOLUTION_DEFAULT}};
}

bool CBasePlayer::CreateVDecoderByAttr(const StreamAttr& attr) {
  return CreateVDecoder(SetupOf(attr));
}

bool CBasePlayer::CreateVDecoder(const VideoSetup& setup) {
  constexpr const char* kName = "CBasePlayer::CreateVDecoder";
  DestroyVDecoder();
  const uint32_t codec = DecoderCodec(setup);
  try {
    if (setup.hisilicon || codec == ZOVORURE_VIDEO_H264_HISILICON) {
      if (setup.hisilicon) Log(kLogTrace, "%s His1", kName);
      video_decoder_ = std::make_unique<CVDECHis>();
    } else if (codec == ZOVORURE_VIDEO_H265_KIT) {
      Log(kLogTrace, "%s Hi265", kName);
      video_decoder_ = std::make_unique<CVDECHi265>();
    } else {
      const bool h265 = codec == ZOVORURE_VIDEO_H265;
      Log(kLogTrace, h265 ? "%s H265" : "%s H264", kName);
      video_decoder_ = std::make_unique<CVDECH264>(h265, &window_);
    }
  } catch (const std::bad_alloc&) {
    Log(kLogNotice, "%s new CVDEC Fail!", kName);
    return false;
  }

  video_decoder_->SetResolution(setup.resolution);
  if (setup.hisilicon) {
    video_decoder_->InitDecoderEx(setup.param1, setup.param2);
  } else {
    video_decoder_->InitDecoder();
  }
  video_decoder_->SetType(codec);
  video_decoder_->SetHisiliconFlag(setup.hisilicon);
  has_video_decoder_ = true;
  return true;
}

void CBasePlayer::DestroyVDecoder() {
  CAutoLock guard(&video_decoder_lock_);
  ++decode_generation_;
  if (video_decoder_) video_decoder_->UninitDecoder();
  video_decoder_.reset();
  has_video_decoder_ = false;
  decoder_presents_ = false;
}

void CBasePlayer::CloseDecoder() {
  const bool had_decoder = has_video_decoder_;
  DestroyVDecoder();
  DestroyADecoder();
  // Each thread's heap keeps what was freed in it, and the next player's threads get other heaps. Left to itself, a
  // host that opens and closes players for days would hold every heap at its largest.
  if (had_decoder) ReturnFreedMemory();
}

void CBasePlayer::ClearFrameQueues() {
  video_queue_.Reset();
  audio_queue_.Reset();
}

void CBasePlayer::ResetDecoding() {
  ++decode_generation_;
  if (video_decoder_) video_decoder_->Flush();
  inside_group_ = false;
  decode_switch_changed_ = true;
}

void CBasePlayer::QueueDrain(uint64_t stamp) {
  video_queue_.WriteFrame(kDrainMark, stamp, {});
  decode_thread_.Wake();
}

void CBasePlayer::QueueGap(uint64_t stamp) {
  video_queue_.WriteFrame(kGapMark, stamp, {});
  decode_thread_.Wake();
}

bool CBasePlayer::IsVideoDry() const {
  // Asked in the order in which a frame travels, so that none slips through between two questions.
  return video_queue_.GetFrameNum() == 0 && !decoding_ && pictures_.IsEmpty();
}

void CBasePlayer::SignalProgress() {
  play_thread_.Wake();
  const std::lock_guard lock(progress_mutex_);
  progress_.notify_all();
}

uint32_t CBasePlayer::DecodeThreadProc() {
  bool worked = false;
  do {
    const bool had_picture = !pictures_.IsEmpty();
    worked = Barrier([this] { return DecodeStep(); }, false);
    decoding_ = false;
    Barrier(
        [this] {
          EndHostCalls();  // what a step has left to this thread
          return 0;
        },
        0);
    // While a picture is waiting, the play thread has its due time to wake it.
    if (!had_picture || pictures_.GetCount() <= 1 || video_queue_.GetFrameNum() == 0) SignalProgress();
  } while (decode_thread_.WaitForWork(worked ? 0 : kInfinite));
  return 0;
}

// False when there is nothing to do for now.
bool CBasePlayer::DecodeStep() {
  CAutoLock guard(&video_decoder_lock_);
  return DecodeHead(guard, false);
}

bool CBasePlayer::DecodeHead(CAutoLock& guard, bool beside) {
  if (PacesUndecodedFrames() || HoldsDecoding()) return false;
  if (pictures_.IsFull() && DropOverflow()) return true;
  if (wait_for_i_frame_) SkipToIFrame();

  const std::optional<FrameType> type = video_queue_.PeekHeadType();
  if (!type || (pictures_.IsFull() && !IsUserData(*type))) return false;

  if (!beside) decoding_ = true;
  if (*type == kDrainMark) {
    // Without reordering there is nothing to drain, and the frames that follow can still be decoded.
    if (video_decoder_ && video_decoder_->GetReorderDelay() > 0 && video_decoder_->DrainPicture()) {
      QueuePicture(guard, beside);
    } else {
      video_queue_.ReadFrame();
    }
    return true;
  }
  if (*type == kGapMark) {
    video_queue_.ReadFrame();
    CutGroupShort();
    return true;
  }

  std::vector<uint8_t>& buffer = beside ? step_buffer_ : decode_buffer_;
  const std::optional<FrameHeader> frame = video_queue_.ReadFrame(&buffer);
  if (frame && IsUserData(frame->type) && beside) {
    LeaveToDecodeThread(
        [this, header = *frame, data = std::vector(buffer.begin(), buffer.begin() + frame->length)] {
          const CallbackScope scope(handle_);
          on_user_data_(data.data(), header.length, header.type, header.stamp);
        },
        true);
  } else if (frame && IsUserData(frame->type)) {
    DeliverHeldUserData(guard, *frame);
  } else if (frame && DecodeFrame(*frame, kSkipThreshold, {buffer.data(), frame->length})) {
    QueuePicture(guard, beside);
  } else if (frame && !beside) {
    CallBackDecoded(guard, frame->stamp, false);  // a size that came without a picture
  }
  return true;
}

// Hands the decoder's picture to the play thread, unless it has been shown already. Pictures leave the decoder in
// the order of their stamps; frames stand in a file in the order of decoding.
void CBasePlayer::QueuePicture(CAutoLock& guard, bool beside) {
  const uint64_t stamp = video_decoder_->GetPictureStamp();
  if (replayed_up_to_) {
    if (stamp <= *replayed_up_to_) {
      hand_now_ = false;
      if (!beside) CallBackDecoded(guard, stamp, false);
      return;
    }
    replayed_up_to_.reset();
  }
  // Beside the decode thread, the host gets the picture when it is shown, and a size that came with it from the
  // decode thread with the next picture that it makes.
  if (beside || !CallBackDecoded(guard, stamp, true)) {
    const bool later = std::exchange(hand_when_shown_, false) || (beside && std::exchange(hand_now_, false));
    QueueForShowing(stamp, later);
  }
}

// True when it dropped something.
bool CBasePlayer::DropOverflow() {
  const bool hopeless = IsQueueOverflow(true);
  if (!hopeless && !IsQueueOverflow(false)) return false;
  const std::optional<FrameType> head = video_queue_.PeekHeadType();
  if (!head || (!hopeless && IsIFrame(*head))) return false;
  video_queue_.ReadFrame();
  CutGroupShort();
  SkipToIFrame();
  return true;
}

void CBasePlayer::SkipToIFrame() {
  wait_for_i_frame_ = true;
  while (const std::optional<FrameType> type = video_queue_.PeekHeadType()) {
    if (IsIFrame(*type)) wait_for_i_frame_ = false;
    if (IsIFrame(*type) || *type == kDrainMark) return;
    video_queue_.ReadFrame();
  }
}

// In a stream stamped in the order of sending, a picture that the decoder held back comes out with the earliest stamp
// of its group that is still inside. Once frames of that group are left out, this is another picture's stamp, so the
// pictures of a group cut short are not shown.
void CBasePlayer::CutGroupShort() {
  if (std::exchange(inside_group_, false) && video_decoder_) video_decoder_->Flush();
}

void CBasePlayer::DeliverHeldUserData(CAutoLock& guard, const FrameHeader& frame) {
  BeginHostCalls(false, frame.stamp);
  guard.Unlock();
  DeliverUserData(frame);
  EndHostCalls();
  CAutoLock again(&video_decoder_lock_);
  held_.reset();
  decode_thread_held_ = false;
}

void CBasePlayer::DeliverUserData(const FrameHeader& frame) {
  const CallbackScope scope(handle_);
  on_user_data_(decode_buffer_.data(), frame.length, frame.type, frame.stamp);
}

// Decodes the frame in the decode buffer. True when the decoder then holds a new picture.
bool CBasePlayer::DecodeFrame(const FrameHeader& frame, int skip_threshold, MutableBytes bytes) {
  const bool needs_i_frame = decode_switch_changed_ || i_frames_only_;
  if (!decode_video_ || (needs_i_frame && !IsIFrame(frame.type))) {
    CutGroupShort();
    wait_for_i_frame_ = true;
    return false;
  }
  decode_switch_changed_ = false;
  if (!video_decoder_) return false;

  if (!IsIFrame(frame.type) && video_queue_.GetFrameNum() >= skip_threshold) {
    CutGroupShort();
    video_decoder_->SetWaitForIFrame();
  }
  // Only this thread hands the callbacks on, so that their setters never wait for a decode.
  video_decoder_->SetDecCallBack(this, on_picture_.IsSet() ? OnDecoded : nullptr);
  video_decoder_->SetSizeCallBack(this, on_size_.IsSet() ? OnSized : nullptr);

  EnsureStartCode(bytes);
  const bool has_picture = video_decoder_->DecodeOneFrame(FrameClass(frame.type), bytes, frame.stamp);
  inside_group_ = !IsIFrame(frame.type);
  decoder_presents_ = video_decoder_->IsDxva2();
  return has_picture;
}

}  // namespace davoravevor
