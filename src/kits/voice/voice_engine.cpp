/*
 * Encodes and decodes speech frames with spandsp's G.711, ADPCM and G.726 routines. A reset writes
 * the codec number to the start of the caller's buffer; each later call reads it back to find the
 * Layout, from which it works out and checks the sizes before a codec runs. ADPCM and G.726 work
 * on a local copy of their state that is stored back afterwards, while G.711 needs only the codec
 * number.
 */
#include "kits/voice/voice_engine.h"

#include <algorithm>
#include <optional>

// spandsp's headers include nothing themselves. The private ones let its states live in the caller's buffer.
// clang-format off
#include <spandsp/telephony.h>
#include <spandsp/bit_operations.h>
#include <spandsp/bitstream.h>
#include <spandsp/g711.h>
#include <spandsp/g726.h>
#include <spandsp/ima_adpcm.h>
#include <spandsp/private/bitstream.h>
#include <spandsp/private/g726.h>
#include <spandsp/private/ima_adpcm.h>
// clang-format on

namespace davoravevor {
namespace {

constexpr int kFailure = -1;

// Every state begins with its codec.
struct AdpcmState {
  int32_t codec;
  int32_t predictor;
  int32_t step_index;
};
static_assert(sizeof(AdpcmState) <= kVoiceAdpcmStateBytes);

struct G726State {
  int32_t codec;
  g726_state_t g726;
};
static_assert(sizeof(G726State) <= kVoiceG726StateBytes);

constexpr size_t kAdpcmHeaderBytes = 4;
constexpr size_t kAdpcmStepIndexOffset = 2;
constexpr uint8_t kMaxAdpcmStepIndex = 88;

enum class Family { kG711, kAdpcm, kG726 };

struct Layout {
  Family family;
  size_t state_bytes;
  size_t code_bits;
  size_t header_bytes = 0;    // in the payload, before the codes
  size_t header_samples = 0;  // that stand in those bytes
};

std::optional<Layout> LayoutOf(int32_t codec) {
  if (codec == kVoiceG711A || codec == kVoiceG711U) return Layout{Family::kG711, kVoiceG711StateBytes, 8};
  if (codec == kVoiceDvi4 || codec == kVoiceImaAdpcm) {
    // The comparison becomes the count of header samples: 1 for kVoiceImaAdpcm, 0 for kVoiceDvi4.
    return Layout{Family::kAdpcm, kVoiceAdpcmStateBytes, 4, kAdpcmHeaderBytes, codec == kVoiceImaAdpcm};
  }
  // Within each group of four, a code grows by one bit per step: kVoiceG726_32 is 6, so 2 + 6 - 4
  // gives 4 bits.
  for (const int32_t slowest : {kVoiceG726_16, kVoiceG726Msb_16}) {
    if (codec >= slowest && codec < slowest + 4) {
      return Layout{Family::kG726, kVoiceG726StateBytes, static_cast<size_t>(2 + codec - slowest)};
    }
  }
  return std::nullopt;
}

std::optional<Layout> LayoutOf(Bytes state) {
  // The size is checked twice: first so that the codec number can be read, then for the whole
  // state of that codec.
  const auto layout = state.size() >= sizeof(int32_t) ? LayoutOf(Load<int32_t>(state)) : std::nullopt;
  return layout && layout->state_bytes <= state.size() ? layout : std::nullopt;
}

template <typename State>
void Store(const State& value, MutableBytes state) {
  std::ranges::copy(BytesOf(value), state.begin());
}

template <typename Work>
void WithAdpcm(MutableBytes state, Work work) {
  const auto kept = Load<AdpcmState>(state);
  ima_adpcm_state_t adpcm;
  ima_adpcm_init(&adpcm, kept.codec == kVoiceDvi4 ? IMA_ADPCM_DVI4 : IMA_ADPCM_IMA4, 0);
  // Only these two values carry over between frames. They go in after the init, which sets up a
  // fresh state.
  adpcm.last = kept.predictor;
  adpcm.step_index = kept.step_index;
  work(&adpcm);
  Store(AdpcmState{kept.codec, adpcm.last, adpcm.step_index}, state);
}

template <typename Work>
void WithG726(MutableBytes state, Work work) {
  // This is a copy because the caller's buffer may not be aligned for the struct.
  auto kept = Load<G726State>(state);
  work(&kept.g726);
  // Bits left over from a frame of odd length would shift every code of every later frame.
  kept.g726.bs.bitstream = 0;
  kept.g726.bs.residue = 0;
  Store(kept, state);
}

}  // namespace

int HI_VOICE_DecReset(MutableBytes state, int32_t codec) {
  const auto layout = LayoutOf(codec);
  if (!layout || layout->state_bytes > state.size()) return kFailure;

  std::ranges::fill(state.first(layout->state_bytes), 0);
  // This must precede WithG726, which loads the whole struct and stores it back, codec number
  // included.
  Store(codec, state);
  if (layout->family == Family::kG726) {
    WithG726(state, [&](g726_state_t* g726) {
      // At 8000 samples a second, 2 to 5 bits a code give 16000 to 40000 bit/s.
      g726_init(g726, static_cast<int>(layout->code_bits) * 8000, G726_ENCODING_LINEAR,
                codec >= kVoiceG726Msb_16 ? G726_PACKING_LEFT : G726_PACKING_RIGHT);
    });
  }
  return 0;
}

int HI_VOICE_EncReset(MutableBytes state, int32_t codec) {
  return HI_VOICE_DecReset(state, codec);
}

int HI_VOICE_DecodeFrame(MutableBytes state, Bytes frame, MutableSamples out, size_t* samples) {
  const auto layout = LayoutOf(state);
  // The header test comes before VoiceFrameBytes, which reads the third byte. Bytes beyond the
  // length in the header are ignored.
  if (!layout || !HasVoiceHeader(frame) || VoiceFrameBytes(frame) > frame.size()) return kFailure;
  const Bytes payload = frame.first(VoiceFrameBytes(frame)).subspan(kVoiceHeaderBytes);
  // Keeps the subtraction below from wrapping round, and makes the step index at offset 2
  // readable.
  if (payload.size() < layout->header_bytes) return kFailure;
  // 84 bytes of kVoiceImaAdpcm give 1 + 80 * 8 / 4 = 161 samples. The division drops an incomplete
  // last code.
  const size_t count = layout->header_samples + (payload.size() - layout->header_bytes) * 8 / layout->code_bits;
  if (count > out.size()) return kFailure;

  const int bytes = static_cast<int>(payload.size());
  switch (layout->family) {
    case Family::kG711:
      std::ranges::transform(payload, out.begin(),
                             Load<int32_t>(state) == kVoiceG711A ? alaw_to_linear : ulaw_to_linear);
      break;
    case Family::kAdpcm:
      if (payload[kAdpcmStepIndexOffset] > kMaxAdpcmStepIndex) return kFailure;  // spandsp indexes a table with it
      WithAdpcm(state, [&](auto* adpcm) { ima_adpcm_decode(adpcm, out.data(), payload.data(), bytes); });
      break;
    case Family::kG726:
      WithG726(state, [&](auto* g726) { g726_decode(g726, out.data(), payload.data(), bytes); });
      break;
  }
  *samples = count;
  return 0;
}

int HI_VOICE_EncodeFrame(MutableBytes state, Samples pcm, MutableBytes out) {
  const auto layout = LayoutOf(state);
  if (!layout || pcm.empty()) return kFailure;
  // pcm isn't empty here, so taking off one header sample can't wrap round. For 161 samples of
  // kVoiceImaAdpcm this gives 160 * 4 = 640 bits, and then 4 + 80 = 84 bytes.
  const size_t bits = (pcm.size() - layout->header_samples) * layout->code_bits;
  const size_t bytes = layout->header_bytes + bits / 8;
  // The header counts 16-bit words in a single byte: 84 bytes are stored as 42, and the limit of
  // 510 as 255.
  if (bits % 16 != 0 || bytes > kMaxVoicePayloadBytes || kVoiceHeaderBytes + bytes > out.size()) return kFailure;

  const uint8_t header[kVoiceHeaderBytes] = {0, 1, static_cast<uint8_t>(bytes / 2), 0};
  uint8_t* const payload = std::ranges::copy(header, out.data()).out;
  const int count = static_cast<int>(pcm.size());
  switch (layout->family) {
    case Family::kG711:
      std::ranges::transform(pcm, payload, Load<int32_t>(state) == kVoiceG711A ? linear_to_alaw : linear_to_ulaw);
      break;
    case Family::kAdpcm:
      WithAdpcm(state, [&](auto* adpcm) { ima_adpcm_encode(adpcm, payload, pcm.data(), count); });
      break;
    case Family::kG726:
      WithG726(state, [&](auto* g726) { g726_encode(g726, payload, pcm.data(), count); });
      break;
  }
  return 0;
}

}  // namespace davoravevor
