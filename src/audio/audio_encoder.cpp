/*
 * Cuts PCM into pieces of the size the codec type calls for and gathers the output in frame_,
 * behind room kept for a header. Both public encoding calls pick a piece size and leave the loop
 * to Encode. Since frame_ is reused, each call overwrites the last result.
 */
#include "audio/audio_encoder.h"

#include <algorithm>

#include "foundation/tick.h"

namespace davoravevor {
namespace {

constexpr size_t kSpeechPieceBytes = 320;
constexpr size_t kAacPieceBytes = 1024;
constexpr size_t kLongAacPieceBytes = 8192;

}  // namespace

bool CAudioEncoder::Open(AudioCodecType codec, bool raw) {
  if (encoder_) return false;
  codec_ = codec;
  aac_pieces_ = raw || IsAacCodec(codec);
  auto encoder = CAENC::S_InitAudioEncoder(codec);
  encoder->SetRaw(raw);
  // The encoder is stored only once it has started, so after a failure Open can be tried again.
  if (!encoder->InitEncoder()) return false;
  encoder_ = std::move(encoder);
  return true;
}

AudioHead CAudioEncoder::GetEncoderHead() const {
  AudioHead head = {};
  head.word1 = 1;
  head.word2 = 0x6000;
  head.codec = static_cast<uint16_t>(codec_);
  head.decoder_parameter = 104;
  return head;
}

Bytes CAudioEncoder::EncoderFrame(Bytes pcm) {
  // For AAC, 1500 bytes give one piece of 1024, while 700 bytes fall back to two pieces of 320.
  return Encode(&pcm, aac_pieces_ && pcm.size() >= kAacPieceBytes ? kAacPieceBytes : kSpeechPieceBytes, false);
}

Bytes CAudioEncoder::EncOneFrame(Bytes* pcm) {
  size_t piece_bytes = kSpeechPieceBytes;
  if (aac_pieces_ && pcm->size() % kAacPieceBytes == 0) {
    piece_bytes = pcm->size() == kLongAacPieceBytes ? kLongAacPieceBytes : kAacPieceBytes;
  }
  return Encode(pcm, piece_bytes, true);
}

Bytes CAudioEncoder::Encode(Bytes* pcm, size_t piece_bytes, bool stop_at_output) {
  if (!encoder_) return {};
  // Drops the previous frame but keeps room for the header, which can be filled in only when the
  // payload length is known.
  frame_.resize(sizeof(AudioFrameHeader));
  while (pcm->size() >= piece_bytes) {
    const bool has_output = encoder_->EncodeFrame(pcm->first(piece_bytes), &frame_);
    *pcm = pcm->subspan(piece_bytes);
    if (has_output && stop_at_output) break;
  }

  // The length leaves out the header itself. The tick count is widened before the multiplication,
  // which would overflow 32 bits from 4,294,968 on.
  const AudioFrameHeader header = {static_cast<uint32_t>(frame_.size() - sizeof(AudioFrameHeader)),
                                   uint64_t{GetTickCount()} * 1000};
  if (header.length == 0) return {};
  std::ranges::copy(BytesOf(header), frame_.begin());
  return frame_;
}

}  // namespace davoravevor
