// The audio player's operations that no export reaches.

#include "audio/audio_player.h"

namespace davoravevor {

bool CAudioPlayer::OpenEchoCancellation(uint64_t handle) {
  CAutoLock guard(&lock_);
  if (!open_) return false;
  echo_cancellation_ = true;
  device_.SetEchoCancellation(handle);
  if (decoder_) decoder_->InitResamples16k();
  return true;
}

}  // namespace davoravevor
