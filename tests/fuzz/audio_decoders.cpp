// The decoder of every codec type, as a player uses it. The input: a Plan, and then for each frame a byte that limits
// the room for its samples (0 doesn't) and a chunk.

#include "audio/codecs/adec.h"
#include "fuzz/audio_frames.h"

namespace davoravevor::test {
namespace {

constexpr AudioCodecType kLastCodec = ZOVORURE_AUDIO_AAC_48000;

struct Plan {
  uint8_t codec;
  uint8_t resample;  // when odd
  uint16_t parameter;
};

void Decode(CADEC& decoder, Bytes frame, uint8_t limit) {
  // The sanitizer doesn't see what the codec libraries write, so the room has a guard behind it.
  constexpr int16_t kGuard = 0x5A5A;
  constexpr size_t kGuardSamples = 32;

  const size_t enough = decoder.GetMaxSamples(frame.size());
  const size_t room = limit ? limit - 1 : enough + kGuardSamples;
  Pcm out(room + kGuardSamples, kGuard);
  const size_t written = decoder.DecoderFrame(frame, std::span(out).first(room));
  FUZZ_CHECK(written <= room && written <= enough);
  FUZZ_CHECK(std::count(out.begin() + room, out.end(), kGuard) == kGuardSamples);

  const WAVEFORMATEX format = decoder.GetWaveFormat();
  if (written > 0) FUZZ_CHECK(format.nSamplesPerSec > 0 && format.nChannels > 0 && written % format.nChannels == 0);
}

}  // namespace

void Fuzz(FuzzInput input) {
  const auto plan = input.Take<Plan>();
  const auto decoder = CADEC::S_InitAudioDecoder(plan.codec % (kLastCodec + 2));
  decoder->InitDecoder(plan.parameter);
  if (plan.resample % 2) decoder->InitResamples(kSpeechRate);
  for (int frames = 0; frames < 32 && !input.empty(); ++frames) {
    const auto limit = input.Take<uint8_t>();
    const Buffer frame = input.TakeChunk();
    decoder->InputFirstAudioData(frame);
    Decode(*decoder, frame, limit);
  }
}

std::vector<Seed> MakeSeeds() {
  std::vector<Seed> seeds;
  for (uint8_t codec = 1; codec <= kLastCodec; ++codec) {
    Seed& seed = seeds.emplace_back().AddValue(Plan{codec, 0, 0});
    for (const Buffer& frame : MakeAudioFrames(codec, IsAacCodec(codec) && codec % 2))
      seed.AddValue(uint8_t{0}).AddChunk(frame);
  }
  return seeds;
}

}  // namespace davoravevor::test
