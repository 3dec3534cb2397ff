/*
 * Cuts one audio payload into queue entries that share its type and stamp. Voice-engine payloads
 * with a header go in frame by frame, and long G.711 frames are split again under a header made
 * here. PCM at 8000 goes in fixed pieces, and the rest whole.
 */
#include "player/stream_audio_cutter.h"

#include <algorithm>
#include <array>

#include "audio/codecs/voice_frame.h"

namespace davoravevor {
namespace {

constexpr size_t kPcmPieceBytes = 1280;
constexpr size_t kLongestG711Frame = 324;
constexpr size_t kG711PieceBytes = 160;
constexpr std::array<uint8_t, kVoiceHeaderBytes> kG711PieceHeader = {0x00, 0x01, kG711PieceBytes / 2, 0x00};

// Recorders differ in what the header counts: 16-bit words of payload, or the bytes of the whole frame.
size_t VoiceFrameLength(Bytes payload) {
  if (const size_t length = LongVoiceFrameBytes(payload); length <= payload.size()) return length;
  // A zero count must give the whole payload: a length of 0 would never advance the caller's loop.
  return payload[2] != 0 && payload[2] <= payload.size() ? payload[2] : payload.size();
}

}  // namespace

void QueueStreamAudio(CFrameBuffer& queue, AudioCodecType codec, uint32_t type, uint64_t stamp, Bytes payload) {
  if (IsVoiceEngineCodec(codec) && HasVoiceHeader(payload)) {
    const size_t length = VoiceFrameLength(payload);
    const bool g711 = codec == ZOVORURE_AUDIO_VOICE_G711A || codec == ZOVORURE_AUDIO_VOICE_G711U;
    // The first frame's length serves for all of them, and a shorter tail is dropped.
    for (; payload.size() >= length; payload = payload.subspan(length)) {
      if (!g711 || length <= kLongestG711Frame) {
        queue.WriteFrame(type, stamp, payload.first(length));
        continue;
      }
      for (size_t at = kVoiceHeaderBytes; at + kG711PieceBytes <= length; at += kG711PieceBytes) {
        queue.WriteFrameParts({type, kVoiceHeaderBytes + kG711PieceBytes, stamp}, kG711PieceHeader,
                              payload.subspan(at, kG711PieceBytes));
      }
    }
    return;
  }

  // 3000 bytes of PCM become pieces of 1280, 1280 and 440; an empty payload queues nothing.
  const size_t piece = codec == ZOVORURE_AUDIO_PCM_8000 ? kPcmPieceBytes : payload.size();
  for (size_t at = 0; at < payload.size(); at += piece) {
    queue.WriteFrame(type, stamp, payload.subspan(at, std::min(piece, payload.size() - at)));
  }
}

}  // namespace davoravevor
