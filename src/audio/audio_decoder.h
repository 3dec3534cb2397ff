#pragma once

#include <memory>
#include <optional>

#include "audio/codecs/adec.h"

namespace davoravevor {

// Turns packets into PCM with the decoder that a head names. For one thread at a time.
class CAudioDecoder {
 public:
  bool Open() { return true; }
  void Close() { decoder_.reset(); }

  // The decoder in use stays when the head names its codec or no valid one. A head of one channel at 8000 Hz has the
  // new decoder's output converted to that.
  void DecoderHead(const AudioHead& head);
  // The same choice, and never a conversion.
  void DecoderHeadEx(const StreamAttr& attr) { Choose(attr.audio_codec, 0); }

  // Nothing before the first head.
  std::optional<WAVEFORMATEX> GetWaveFormat() const;

  // Decodes one frame, or all the voice frames of a packet. Gives the samples written, no more than fit.
  size_t DecoderFrame(Bytes packet, MutableSamples out);
  // Room that is enough for whatever a packet of this length yields.
  size_t GetMaxSamples(size_t packet_bytes) const { return decoder_ ? decoder_->GetMaxSamples(packet_bytes) : 0; }

  bool IsAac() const { return decoder_ && IsAacCodec(decoder_->GetCodecType()); }
  // The rate of an AAC type, 0 for another type, and 8000 before the first head.
  uint32_t GetSampleRate() const { return decoder_ ? GetAacSampleRate(decoder_->GetCodecType()) : kSpeechRate; }

 private:
  // True when it has made a new decoder.
  bool Choose(AudioCodecType codec, uint32_t parameter);

  std::unique_ptr<CADEC> decoder_;
};

}  // namespace davoravevor
