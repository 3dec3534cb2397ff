/*
 * Encodes each block of 160 samples to one AMR frame and appends it in packed form.
 */
#include "audio/codecs/aenc_amr.h"

namespace davoravevor {

bool CAENCArm::InitEncoder() {
  InitInputBuffer(AMR_FRAME_SAMPLES * sizeof(int16_t));
  return encoder_.Init(false);
}

bool CAENCArm::EncodeFrame(Bytes pcm, std::vector<uint8_t>* out) {
  return EncodeBlocks(pcm, [&](MutableSamples block) {
    const auto frame = encoder_.Encode(AmrSamples(block), AMR_MODE_12200);
    if (!frame) return false;
    AmrFrameBytes room;
    // The packed bytes are a view into `room`, so they are copied out before it goes away.
    const Bytes bytes = AMR_Pack(*frame, AmrFrameFormat::kStorage, &room);
    out->insert(out->end(), bytes.begin(), bytes.end());
    return true;
  });
}

}  // namespace davoravevor
