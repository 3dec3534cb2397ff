#pragma once

#include "platform/bytes.h"
#include "platform/samples.h"

// The voice engine: 8000 Hz mono speech codecs whose whole state lives in a buffer of the caller's, at any alignment.
//
// A voice frame is 00 01, the payload's length in 16-bit words, 00, and the payload.
namespace davoravevor {

enum VoiceEngineCodec : int32_t {
  kVoiceG711A = 1,
  kVoiceG711U = 2,
  kVoiceDvi4 = 3,     // RFC 3551: predictor and step, then two samples a byte
  kVoiceG726_16 = 4,  // these four as in RFC 3551: the first code in the low bits
  kVoiceG726_24 = 5,
  kVoiceG726_32 = 6,
  kVoiceG726_40 = 7,
  kVoiceImaAdpcm = 35,    // a mono WAV block, whose header holds the first sample
  kVoiceG726Msb_16 = 36,  // these four with the first code in the high bits
  kVoiceG726Msb_24 = 37,
  kVoiceG726Msb_32 = 38,
  kVoiceG726Msb_40 = 39,
};

// The state buffers that the codecs need.
inline constexpr size_t kVoiceG711StateBytes = 8;
inline constexpr size_t kVoiceAdpcmStateBytes = 16;
inline constexpr size_t kVoiceG726StateBytes = 128;

inline constexpr size_t kVoiceHeaderBytes = 4;
inline constexpr size_t kMaxVoicePayloadBytes = 2 * UINT8_MAX;
inline constexpr size_t kMaxVoiceFrameBytes = kVoiceHeaderBytes + kMaxVoicePayloadBytes;
inline constexpr size_t kMaxVoiceSamplesPerByte = 4;
inline constexpr size_t kMaxVoiceFrameSamples = kMaxVoicePayloadBytes * kMaxVoiceSamplesPerByte;

// Whether the bytes begin with the header of a voice frame.
constexpr bool HasVoiceHeader(Bytes bytes) {
  return bytes.size() >= kVoiceHeaderBytes && bytes[0] == 0 && bytes[1] == 1;
}

// The length of the whole frame, as its header gives it.
constexpr size_t VoiceFrameBytes(Bytes header) {
  return kVoiceHeaderBytes + 2 * header[2];
}

// All four give 0 on success. After a failure the state is as it was.
int HI_VOICE_DecReset(MutableBytes state, int32_t codec);
int HI_VOICE_EncReset(MutableBytes state, int32_t codec);

// Fails for a frame that is shorter than its header says, or whose samples don't fit.
int HI_VOICE_DecodeFrame(MutableBytes state, Bytes frame, MutableSamples out, size_t* samples);

// Fails unless the codes fill whole words, as 160 samples do (161 for kVoiceImaAdpcm), and the frame fits.
int HI_VOICE_EncodeFrame(MutableBytes state, Samples pcm, MutableBytes out);

}  // namespace davoravevor
