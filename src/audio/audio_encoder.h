#pragma once

#include <memory>
#include <vector>

#include "audio/codecs/aenc.h"

namespace davoravevor {

// Turns 16-bit mono PCM into frames that begin with an AudioFrameHeader. For one thread at a time.
//
// The PCM goes to the codec in pieces of 320 bytes, or of 1024 for AAC. A frame stays valid until the next call, and
// is empty when nothing came out or the encoder isn't open.
class CAudioEncoder {
 public:
  // False when it is open already or the codec doesn't open. `raw`: AAC without ADTS headers.
  bool Open(AudioCodecType codec, bool raw);

  AudioHead GetEncoderHead() const;

  // One frame with all that the whole pieces of the PCM yield. What is left after them is not encoded.
  Bytes EncoderFrame(Bytes pcm);

  // Stops after the first piece that yields something, and takes what it has used off the front of `pcm`. For AAC,
  // PCM of exactly 8192 bytes is one piece and so yields four AAC frames, and PCM that is no multiple of 1024 bytes
  // goes in pieces of 320.
  Bytes EncOneFrame(Bytes* pcm);

 private:
  Bytes Encode(Bytes* pcm, size_t piece_bytes, bool stop_at_output);

  std::unique_ptr<CAENC> encoder_;
  AudioCodecType codec_ = 0;
  bool aac_pieces_ = false;
  std::vector<uint8_t> frame_;
};

}  // namespace davoravevor
