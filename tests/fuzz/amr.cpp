// The AMR_ decoder in its three formats. The input is the format and a series of chunks, each cut or filled to the
// length that its first byte tells. A second decoder gets each frame in the storage format, and must sound the same.

#include "audio/codecs/amr_frame.h"
#include "fuzz/fuzz.h"
#include "support/audio_signal.h"

namespace davoravevor::test {
namespace {

constexpr uint8_t kFormats = 3;

Pcm Decode(AMR_Decoder* decoder, Bytes frame, AmrFrameFormat format) {
  Pcm pcm(AMR_FRAME_SAMPLES);
  FUZZ_CHECK(AMR_Decode_Frame(decoder, frame.data(), pcm.data(), static_cast<uint32_t>(format)) == 0);
  return pcm;
}

}  // namespace

void Fuzz(FuzzInput input) {
  const auto format = static_cast<AmrFrameFormat>(input.Take<uint8_t>() % kFormats);
  AMR_Decoder *decoder = nullptr, *twin = nullptr;
  FUZZ_CHECK(AMR_Decode_Init(&decoder) == 0 && AMR_Decode_Init(&twin) == 0);
  for (int frames = 0; frames < 64 && !input.empty(); ++frames) {
    Buffer chunk = input.TakeChunk();
    chunk.resize(AMR_MAX_FRAME_BYTES);
    const Buffer frame(chunk.begin(), chunk.begin() + AmrFrameLength(chunk[0], format));

    AmrFrameBytes room;
    const Bytes stored = AMR_Pack(AMR_Unpack(frame, format).value(), AmrFrameFormat::kStorage, &room);
    FUZZ_CHECK(Decode(decoder, frame, format) == Decode(twin, stored, AmrFrameFormat::kStorage));
  }
  AMR_Decode_Exit(&decoder);
  AMR_Decode_Exit(&twin);
}

// Two homing frames, speech in every mode, and silence long enough for comfort noise.
std::vector<Seed> MakeSeeds() {
  std::vector<Seed> seeds;
  for (uint8_t format = 0; format < kFormats; ++format) {
    Pcm pcm = Voice(8000, 10 * AMR_FRAME_SAMPLES);
    std::fill_n(pcm.begin(), 2 * AMR_FRAME_SAMPLES, 8);
    pcm.resize(24 * AMR_FRAME_SAMPLES);

    Seed& seed = seeds.emplace_back().AddValue(format);
    AMR_Encoder* encoder = nullptr;
    FUZZ_CHECK(AMR_Encode_Init(&encoder, 1) == 0);
    for (uint32_t i = 0; i < pcm.size() / AMR_FRAME_SAMPLES; ++i) {
      AmrFrameBytes frame;
      const uint32_t length = AMR_Encode_Frame(encoder, &pcm[i * AMR_FRAME_SAMPLES], frame.data(), i % 8, format);
      seed.AddChunk(Bytes(frame).first(length));
    }
    AMR_Encode_Exit(&encoder);
  }
  return seeds;
}

}  // namespace davoravevor::test
