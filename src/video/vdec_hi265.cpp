/*
 * Runs an H.265 decoder and passes its finished pictures on. InitDecoder creates the decoder;
 * DecodeOneFrame and DrainPicture then each build an input for Decode, which hands a picture to
 * DeliverPicture. Opening, draining and flushing also call SetWaitForIFrame, which comes before
 * AdmitFrame judges the next frame.
 */
#include "video/vdec_hi265.h"

#include <cstdlib>

#include "foundation/log.h"

namespace davoravevor {

bool CVDECHi265::InitDecoder() {
  constexpr const char* kName = "CVDECHi265::InitDecoder";
  if (kit_) return true;

  const Hi265CreateParams params = {
      .max_width = 1920,
      .max_height = 1080,
      .max_references = 4,
      .threads = Hi265Threads::kOwn,
      .order = Hi265Order::kDisplay,
      .allocate = [](uint32_t, uint32_t size) { return std::malloc(size); },
      .release = [](uint32_t, void* memory) { std::free(memory); },
  };
  Hi265Decoder* decoder = nullptr;
  if (const Hi265Result result = IHW265D_Create(&decoder, params); result != kHi265Ok) {
    Log(kLogNotice, "%s IHW265D_Create Fail:%d", kName, result);
    return false;
  }
  kit_.reset(decoder);
  SetWaitForIFrame();
  Log(kLogTrace, "%s IHW265D_Create OK:%X", kName, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)));
  return true;
}

bool CVDECHi265::Decode(const Hi265Input& input) {
  Hi265Output output;
  // An input that the kit accepts without finishing a picture gives false too, so false alone is
  // no sign of an error.
  return IHW265D_Decode(kit_.get(), input, &output) == kHi265Ok && output.status == Hi265Status::kPicture &&
         DeliverPicture(output);
}

bool CVDECHi265::DecodeOneFrame(FrameType type, Bytes frame, uint64_t stamp) {
  // The order matters: a closed decoder leaves AdmitFrame unasked, and a refused frame never
  // reaches the kit.
  return kit_ && AdmitFrame(type) && Decode({.stream = frame, .stamp = stamp, .key = IsIFrame(type)});
}

bool CVDECHi265::DrainPicture() {
  SetWaitForIFrame();
  return kit_ && Decode({.mode = Hi265Mode::kDrain});
}

void CVDECHi265::Flush() {
  SetWaitForIFrame();
  IHW265D_Flush(kit_.get());
}

}  // namespace davoravevor
