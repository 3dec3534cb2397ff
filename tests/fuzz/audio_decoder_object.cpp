// The decoder object, with just the room that the public header asks of a host. The input is a series of chunks, each
// behind a byte that says whether it is a head (odd) or a payload.

#include <memory>
#include <optional>

#include "fuzz/audio_frames.h"

namespace davoravevor::test {
namespace {

// Gives the bytes of output one payload may need; 160 bytes of G.711 give 320, as each byte
// becomes a 16-bit sample. A type that isn't listed gets 0, so that any output for it fails the
// check in Decode.
size_t DocumentedBytes(AudioCodecType codec, size_t payload_bytes) {
  if (IsVoiceEngineCodec(codec)) return 8 * payload_bytes;
  if (IsAacCodec(codec)) return 8192;
  switch (codec) {
    case ZOVORURE_AUDIO_G711A:
    case ZOVORURE_AUDIO_G711U:
      return 2 * payload_bytes;
    case ZOVORURE_AUDIO_PCM_8000:
    case ZOVORURE_AUDIO_PCM_16000:
      return payload_bytes;
    case ZOVORURE_AUDIO_AMR:
      return 320;
    case ZOVORURE_AUDIO_NELLYMOSER:
      return 512;
    default:
      return 0;
  }
}

void Decode(ZOVORURE_AudioDecoder* decoder, Bytes payload, size_t room) {
  // Allocated at exactly this size, so that the sanitizer sees a write even one byte past the
  // room.
  const auto out = std::make_unique<uint8_t[]>(room);
  uint32_t written = 0;
  const int result = ZOVORURE_AudioDecoderFrame(decoder, payload.data(), static_cast<uint32_t>(payload.size()),
                                                reinterpret_cast<int16_t*>(out.get()), &written);
  FUZZ_CHECK(result == 0 && written <= room);
  if (written == 0) return;

  uint32_t channels = 0, rate = 0, bytes_per_second = 0, bits = 0;
  FUZZ_CHECK(ZOVORURE_AudioDecoderWaveFormat(decoder, &channels, &rate, &bytes_per_second, &bits) == 0);
  // Two bytes a sample: 8000 Hz in mono must report 16000 bytes per second.
  FUZZ_CHECK(bits == 16 && channels > 0 && rate > 0 && bytes_per_second == rate * channels * 2);
}

}  // namespace

void Fuzz(FuzzInput input) {
  ZOVORURE_AudioDecoder* decoder = nullptr;
  FUZZ_CHECK(ZOVORURE_OpenAudioDecoder(&decoder) == 0);
  std::optional<AudioCodecType> codec;
  for (int calls = 0; calls < 32 && !input.empty(); ++calls) {
    const bool is_head = input.Take<uint8_t>() % 2;
    const Buffer chunk = input.TakeChunk();
    if (is_head) {
      const auto* head = reinterpret_cast<const AudioHead*>(chunk.data());
      // A refused head leaves the codec, and so the room, as it was.
      if (ZOVORURE_AudioDecoderHead(decoder, head, static_cast<uint32_t>(chunk.size())) != 0) continue;
      const AudioCodecType named = Load<uint16_t>(chunk, offsetof(AudioHead, codec));
      // The first accepted head counts whatever type it names; after that, only a valid type
      // replaces the current one.
      if (!codec || IsValidAudioCoder(named)) codec = named;
    } else if (!chunk.empty()) {
      // Until a head is accepted the room is 0, so the decoder must write nothing.
      Decode(decoder, chunk, codec ? DocumentedBytes(*codec, chunk.size()) : 0);
    }
  }
  FUZZ_CHECK(ZOVORURE_CloseAudioDecoder(decoder) == 0);
}

std::vector<Seed> MakeSeeds() {
  std::vector<Seed> seeds;
  // Relies on the valid types following one another from 1; the first invalid one ends the loop.
  for (uint16_t codec = 1; IsValidAudioCoder(codec); ++codec) {
    const uint16_t head[] = {1, 0x6000, codec, 104, static_cast<uint16_t>(codec % 2), kSpeechRate};
    Seed& seed = seeds.emplace_back().AddValue(uint8_t{1}).AddChunk(BytesOf(head));
    for (const Buffer& frame : MakeAudioFrames(codec)) seed.AddValue(uint8_t{0}).AddChunk(frame);
  }
  return seeds;
}

}  // namespace davoravevor::test
