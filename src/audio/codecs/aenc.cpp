/*
 * Cuts a stream of PCM bytes into blocks of fixed size, holding an unfinished block between calls.
 */
#include "audio/codecs/aenc.h"

#include <algorithm>

namespace davoravevor {

void CAENC::InitInputBuffer(size_t bytes) {
  block_.assign(bytes / sizeof(int16_t), 0);
  held_bytes_ = 0;
}

bool CAENC::FillBlock(Bytes* pcm) {
  const size_t block_bytes = block_.size() * sizeof(int16_t);
  const size_t taken = std::min(pcm->size(), block_bytes - held_bytes_);
  // True for used-up input and also for a block of size 0, which would otherwise make the modulo
  // below divide by zero.
  if (taken == 0) return false;
  std::copy_n(pcm->begin(), taken, reinterpret_cast<uint8_t*>(block_.data()) + held_bytes_);
  *pcm = pcm->subspan(taken);
  // Becomes 0 when the block is full, which is what the caller is told.
  held_bytes_ = (held_bytes_ + taken) % block_bytes;
  return held_bytes_ == 0;
}

Samples CAENC::AlignedSamples(Bytes pcm) {
  InitInputBuffer(pcm.size());
  return LoadSamples(pcm, block_);
}

}  // namespace davoravevor
