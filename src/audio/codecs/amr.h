#pragma once

#include <memory>
#include <optional>
#include <span>

#include "audio/codecs/amr_frame.h"

// The AMR-NB speech codec through opencore-amr, with the homing procedure of 3GPP TS 26.073, which that lacks: an
// agreed frame puts the codec back into its first state.
namespace davoravevor {

using AmrSamples = std::span<int16_t, AMR_FRAME_SAMPLES>;

class CAmrDecoder {
 public:
  // Starts a new stream. After a failure nothing has changed.
  bool Init();
  void Exit() { state_.reset(); }

  // A bad or missing frame is concealed.
  bool Decode(const AmrFrame& frame, AmrSamples pcm);

 private:
  struct Deleter {
    void operator()(void* state) const;
  };

  std::unique_ptr<void, Deleter> state_;
  bool at_home_ = true;  // nothing has been decoded since the start or a homing frame
};

class CAmrEncoder {
 public:
  // Starts a new stream. With `dtx`, silence gives SID frames and frames without data. After a failure nothing has
  // changed.
  bool Init(bool dtx);
  void Exit() { state_.reset(); }

  // Cuts the samples to 13 bits in place. Nothing for a mode that is no speech mode.
  std::optional<AmrFrame> Encode(AmrSamples pcm, uint32_t mode);

 private:
  struct Deleter {
    void operator()(void* state) const;
  };

  std::unique_ptr<void, Deleter> state_;
  bool dtx_ = false;
};

}  // namespace davoravevor
