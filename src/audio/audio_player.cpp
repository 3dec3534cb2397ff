#include "audio/audio_player.h"

#include <algorithm>

#include "audio/codecs/voice_frame.h"
#include "foundation/debug_print.h"
#include "foundation/log.h"

namespace davoravevor {
namespace {

constexpr uint32_t kQueueFrames = 100;
constexpr int32_t kQueueBytes = 64000;
constexpr int kFramesKeptOnOverflow = 50;
constexpr size_t kDumpedBytes = 32;

}  // namespace

bool CAudioPlayer::Open() {
  CAutoLock guard(&lock_);
  if (open_ || !queue_.Create(kQueueFrames, kQueueBytes)) return false;
  device_.SetFrameBuffer(&queue_);
  open_ = true;
  return true;
}

bool CAudioPlayer::Close() {
  CAutoLock guard(&lock_);
  if (!open_) return false;
  echo_cancellation_ = false;
  device_.Close();
  device_.SetDecoder(nullptr);
  decoder_.reset();
  queue_.Reset();
  return true;
}

void CAudioPlayer::InputAudioHead(const AudioHead& head) {
  std::unique_ptr<CADEC> decoder = CADEC::S_InitAudioDecoder(head.codec);
  decoder->InitDecoder(head.decoder_parameter);

  CAutoLock guard(&lock_);
  if (decoder_) {
    if (ToSoundFormat(decoder_->GetWaveFormat()) != ToSoundFormat(decoder->GetWaveFormat())) device_.Close();
    if (decoder_->GetCodecType() != head.codec) queue_.Reset();  // the new decoder would make noise of those frames
  }
  decoder_ = std::move(decoder);
  device_.SetDecoder(decoder_);
  device_.Open();
  if (echo_cancellation_) decoder_->InitResamples16k();
}

bool CAudioPlayer::InputAudioData(Bytes packet, uint64_t stamp) {
  GetLogInstance(true)->WriteHex(kLogDetail, reinterpret_cast<const char*>(packet.data()),
                                 static_cast<int>(std::min(packet.size(), kDumpedBytes)), "len:%d Stamp:%lld",
                                 static_cast<int>(packet.size()), static_cast<long long>(stamp));
  CAutoLock guard(&lock_);
  if (!decoder_ || packet.size() < sizeof(AudioFrameHeader)) return false;
  const uint64_t packet_stamp = Load<AudioFrameHeader>(packet).stamp;
  const Bytes payload = packet.subspan(sizeof(AudioFrameHeader));
  if (payload.empty()) return true;

  OfferToDecoder(payload);
  if (!decoder_->IsHisFrame()) return Queue(payload, packet_stamp, Overflow::kDropOld);
  bool queued = true;
  ForEachVoiceFrame(payload, [&](Bytes frame) { queued &= Queue(frame, packet_stamp, Overflow::kDropOld); });
  return queued;
}

bool CAudioPlayer::InputAudioFrame(Bytes data, uint64_t stamp) {
  CAutoLock guard(&lock_);
  if (!decoder_) return false;
  if (data.empty()) return true;

  OfferToDecoder(data);
  // Voice frames are taken to be all as long as the first.
  const size_t length = decoder_->IsHisFrame() && HasVoiceHeader(data) ? LongVoiceFrameBytes(data) : data.size();
  for (; data.size() >= length; data = data.subspan(length)) {
    if (!Queue(data.first(length), stamp, Overflow::kDropNew)) return false;
  }
  return true;
}

void CAudioPlayer::OfferToDecoder(Bytes data) {
  if (!device_.InputFirstAudioData(data)) return;
  queue_.Reset();
  device_.Close();
  device_.Open();
}

// False only when pure-audio mode can't keep its promise. In the other mode a dropped frame is no failure.
bool CAudioPlayer::Queue(Bytes frame, uint64_t stamp, Overflow overflow) {
  if (queue_.WriteFrame(0, stamp, frame)) return true;
  if (pure_audio_) return Grow(frame.size()) && queue_.WriteFrame(0, stamp, frame);
  if (overflow == Overflow::kDropOld) {
    DebugPrint("CAudioPlayer InputAudioData WriteFrame Failed(%d,%d)", queue_.GetFrameNum(), queue_.GetFreeBytes());
    queue_.ReserveFrameEx(kFramesKeptOnOverflow);
    queue_.WriteFrame(0, stamp, frame);
  }
  return true;
}

// To half as much again as is held, and at least by the frame at hand.
bool CAudioPlayer::Grow(size_t frame_bytes) {
  const auto grown = [](size_t held, size_t more) {
    return static_cast<int32_t>(std::min<size_t>(held + std::max(held / 2, more), INT32_MAX));
  };
  return queue_.ReAllocFrame(grown(queue_.GetFrameNum(), 1), grown(queue_.GetUsedBytes(), frame_bytes));
}

bool CAudioPlayer::CheckAudioData(uint32_t bytes) const {
  return bytes <= static_cast<uint32_t>(queue_.GetFreeBytes()) && !queue_.IsFull();
}

void CAudioPlayer::PlayAudioSound(bool on) {
  if (on) {
    queue_.Reset();
  } else {
    device_.Close();
  }
}

void CAudioPlayer::SetPureAudioMode() {
  pure_audio_ = true;
  device_.SetPureAudioMode();
}

}  // namespace davoravevor
