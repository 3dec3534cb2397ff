#pragma once

#include <memory>
#include <vector>

#include "audio/codecs/codec_type.h"
#include "platform/bytes.h"
#include "platform/samples.h"

namespace davoravevor {

// An audio encoder: 16-bit mono PCM in, frames of one codec out. For one thread at a time.
class CAENC {
 public:
  // Never null, and not yet initialised. A type that can't be encoded gives an encoder whose InitEncoder fails.
  static std::unique_ptr<CAENC> S_InitAudioEncoder(AudioCodecType codec);

  virtual ~CAENC() = default;

  // AAC frames without ADTS headers.
  void SetRaw(bool raw) { raw_ = raw; }

  // Starts a new stream.
  virtual bool InitEncoder() = 0;

  // Appends what the PCM yields to `out`: no frame, one or several. A codec with fixed blocks keeps what doesn't fill
  // one for the next call. What fails to encode adds nothing. True when `out` has grown.
  virtual bool EncodeFrame(Bytes pcm, std::vector<uint8_t>* out) = 0;

 protected:
  explicit CAENC(AudioCodecType codec) : codec_(codec) {}

  AudioCodecType GetCodecType() const { return codec_; }
  bool IsRaw() const { return raw_; }

  // Sets the size of a block, and drops what is held.
  void InitInputBuffer(size_t bytes);

  // Calls `encode(block)` for each block that the PCM completes, and holds the rest. True when one succeeds.
  template <typename Encode>
  bool EncodeBlocks(Bytes pcm, Encode encode) {
    bool encoded = false;
    while (FillBlock(&pcm)) encoded |= encode(MutableSamples(block_));
    return encoded;
  }

  // For codecs without blocks: the PCM as samples, valid until the next call.
  Samples AlignedSamples(Bytes pcm);

 private:
  bool FillBlock(Bytes* pcm);

  const AudioCodecType codec_;
  bool raw_ = false;
  std::vector<int16_t> block_;
  size_t held_bytes_ = 0;
};

}  // namespace davoravevor
