/*
 * Keeps one decoder, replaces it when a head names another valid codec, and runs packets through
 * it, split into voice frames where the codec needs that.
 */
#include "audio/audio_decoder.h"

#include "audio/codecs/voice_frame.h"
#include "foundation/log.h"

namespace davoravevor {

bool CAudioDecoder::Choose(AudioCodecType codec, uint32_t parameter) {
  // A repeated head keeps the decoder and whatever state it has built up. With no decoder yet,
  // even an invalid codec goes on to the factory.
  if (decoder_ && (decoder_->GetCodecType() == codec || !IsValidAudioCoder(codec))) return false;
  decoder_ = CADEC::S_InitAudioDecoder(codec);
  decoder_->InitDecoder(parameter);  // one that fails decodes nothing
  return true;
}

void CAudioDecoder::DecoderHead(const AudioHead& head) {
  if (Choose(head.codec, head.decoder_parameter) && head.channels == 1 && head.sample_rate == kSpeechRate) {
    decoder_->InitResamples(kSpeechRate);
    Log(kLogTrace, "%s InitResamples", "CAudioDecoder::DecoderHead");
  }
}

std::optional<WAVEFORMATEX> CAudioDecoder::GetWaveFormat() const {
  return decoder_ ? std::optional(decoder_->GetWaveFormat()) : std::nullopt;
}

size_t CAudioDecoder::DecoderFrame(Bytes packet, MutableSamples out) {
  if (!decoder_) return 0;
  if (!decoder_->IsHisFrame()) return decoder_->DecoderFrame(packet, out);

  size_t written = 0;
  // Each frame is written behind the samples of the one before.
  ForEachVoiceFrame(packet, [&](Bytes frame) { written += decoder_->DecoderFrame(frame, out.subspan(written)); });
  return written;
}

}  // namespace davoravevor
