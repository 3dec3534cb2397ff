/*
 * Decodes H.264 and opens its decoder on demand. DecodeOneFrame feeds one frame through Decode and
 * then keeps asking for more pictures, while DrainPicture asks for at most one per call.
 */
#include "video/vdec_his.h"

#include <algorithm>

namespace davoravevor {
namespace {

// A macroblock is 16 x 16 pixels, so 128 x 72 of them make 2048 x 1152, which has room for 1920 x
// 1080.
Size MacroblocksOf(uint8_t resolution) {
  if (resolution == ZOVORURE_RESOLUTION_720P) return {88, 52};
  if (resolution == ZOVORURE_RESOLUTION_1080P) return {128, 72};
  return {48, 40};
}

std::string_view CutParam(std::string_view param) {
  // Without a zero byte find gives npos, and the minimum is then the field's size less one, which
  // leaves space for a terminator.
  return param.substr(0, std::min(param.find('\0'), sizeof StreamAttr::hisilicon_param1 - 1));
}

}  // namespace

bool CVDECHis::InitDecoder() {
  if (kit_) return true;
  kit_.reset(Hi264DecCreate({.macroblocks = MacroblocksOf(resolution()), .buffer_count = 2}));
  SetWaitForIFrame();
  return IsInitialized();
}

bool CVDECHis::InitDecoderEx(std::string_view param1, std::string_view param2) {
  hisilicon_params_[0] = CutParam(param1);
  hisilicon_params_[1] = CutParam(param2);
  return IsInitialized();
}

bool CVDECHis::Decode(Bytes frame, uint64_t stamp, HisFlags flags) {
  HisPicture picture;
  return Hi264DecFrame(kit_.get(), frame, stamp, &picture, flags) == kHisPicture && DeliverPicture(picture);
}

bool CVDECHis::DecodeOneFrame(FrameType type, Bytes frame, uint64_t stamp) {
  if (!InitDecoder() || !AdmitFrame(type)) return false;
  // No picture from the frame itself ends the call with false, before the loop that fetches
  // further ones.
  if (!Decode(frame, stamp, IsIFrame(type) ? kHisKeyFrame : kHisNoFlags)) return false;
  while (Decode({}, 0, kHisNoFlags)) continue;
  return true;
}

bool CVDECHis::DrainPicture() {
  SetWaitForIFrame();
  return kit_ && Decode({}, 0, kHisDrain);
}

void CVDECHis::Flush() {
  SetWaitForIFrame();
  Hi264DecFlush(kit_.get());
}

}  // namespace davoravevor
