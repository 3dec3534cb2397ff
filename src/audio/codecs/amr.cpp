/*
 * Wraps the opencore-amr decoder and encoder, and adds homing to both by replacing their state
 * with a fresh one. Frames pass between our AmrFrame and the library's bytes through AMR_Pack and
 * AMR_Unpack.
 */
#include "audio/codecs/amr.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <algorithm>

namespace davoravevor {
namespace {

constexpr int16_t kHomingSample = 0x0008;  // all samples of the encoder homing frame

void CutTo13Bits(AmrSamples pcm) {
  for (int16_t& sample : pcm) sample &= ~7;
}

// opencore-amr has the mode of a SID frame with its lowest bit first, our formats with its highest.
uint8_t MirrorMode(uint8_t mode) {
  // Swaps the bits worth 4 and 1: mode 6 becomes 3.
  return (mode & 1) << 2 | (mode & 2) | mode >> 2;
}

}  // namespace

void CAmrDecoder::Deleter::operator()(void* state) const {
  Decoder_Interface_exit(state);
}

bool CAmrDecoder::Init() {
  void* state = Decoder_Interface_init();
  if (!state) return false;
  state_.reset(state);
  at_home_ = true;
  return true;
}

bool CAmrDecoder::Decode(const AmrFrame& frame, AmrSamples pcm) {
  if (!state_) return false;
  // At home, the first subframe is enough to recognise the homing frame. The decoder isn't run and
  // stays at home.
  if (at_home_ && BeginsAsDecoderHomingFrame(frame)) {
    std::ranges::fill(pcm, kHomingSample);
    return true;
  }

  AmrFrame mirrored = frame;
  // Bears on SID frames only, as the storage format doesn't write the mode of a speech frame.
  mirrored.mode = MirrorMode(frame.mode);
  AmrFrameBytes bytes;
  Decoder_Interface_Decode(state_.get(), AMR_Pack(mirrored, AmrFrameFormat::kStorage, &bytes).data(), pcm.data(),
                           !frame.good);
  CutTo13Bits(pcm);
  at_home_ = false;
  // Away from home, the homing frame is decoded normally first, and only then is the decoder
  // restarted.
  return !IsDecoderHomingFrame(frame) || Init();
}

void CAmrEncoder::Deleter::operator()(void* state) const {
  Encoder_Interface_exit(state);
}

bool CAmrEncoder::Init(bool dtx) {
  void* state = Encoder_Interface_init(dtx);
  if (!state) return false;
  state_.reset(state);
  dtx_ = dtx;
  return true;
}

std::optional<AmrFrame> CAmrEncoder::Encode(AmrSamples pcm, uint32_t mode) {
  if (!state_ || mode >= kAmrSid) return std::nullopt;  // opencore-amr indexes its tables with the mode
  // Has to come before the cut, which turns samples from 9 to 15 into 8 as well.
  const bool homing = std::ranges::count(pcm, kHomingSample) == std::ssize(pcm);
  CutTo13Bits(pcm);

  std::array<int16_t, AMR_FRAME_SAMPLES> scratch;  // opencore-amr filters its input in place
  std::ranges::copy(pcm, scratch.begin());
  AmrFrameBytes bytes = {};
  // The homing frame itself is still encoded with the old state. The restart after it keeps the
  // DTX setting.
  if (Encoder_Interface_Encode(state_.get(), static_cast<Mode>(mode), scratch.data(), bytes.data(), 0) <= 0 ||
      (homing && !Init(dtx_))) {
    return std::nullopt;
  }
  auto frame = AMR_Unpack(bytes, AmrFrameFormat::kStorage);
  // Replaces the mode that a SID frame has in the library's bit order.
  frame->mode = static_cast<uint8_t>(mode);
  return frame;
}

}  // namespace davoravevor
