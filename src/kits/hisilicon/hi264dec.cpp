/*
 * Wraps a CVideoCodec opened for H.264 in a handle with plain functions. Each frame call feeds at
 * most one access unit and takes out at most one picture, so a caller who wants the rest calls
 * again with an empty unit, and with kHisDrain once the input has ended.
 */
#include "kits/hisilicon/hi264dec.h"

#include <memory>
#include <new>

#include "platform/video_codec.h"

namespace davoravevor {

struct HisDecoder {
  std::unique_ptr<CVideoCodec> codec;
};

HisDecoder* Hi264DecCreate(const HisAttributes& attributes) {
  if (attributes.picture_format != 0 || attributes.stream_type != 0) return nullptr;
  auto codec = CVideoCodec::Open(VideoStandard::kH264);
  return codec ? new (std::nothrow) HisDecoder{std::move(codec)} : nullptr;
}

HisResult Hi264DecFrame(HisDecoder* decoder, Bytes unit, uint64_t stamp, HisPicture* picture, HisFlags flags) {
  if (!decoder || !picture) return kHisError;
  CVideoCodec& codec = *decoder->codec;
  if (!unit.empty() && codec.Send(unit, stamp, flags & kHisKeyFrame) < 0) return kHisError;

  // kHisDrain decides both where the picture comes from and what its absence means: the end, or a
  // need for more input.
  const AVFrame* frame = flags & kHisDrain ? codec.Drain() : codec.Receive();
  if (!frame) return flags & kHisDrain ? kHisDrained : kHisNeedsInput;
  *picture = {ViewOf(*frame), frame->key_frame != 0, static_cast<uint64_t>(frame->pts)};
  return kHisPicture;
}

void Hi264DecFlush(HisDecoder* decoder) {
  if (decoder) decoder->codec->Flush();
}

int Hi264DecGetDelay(const HisDecoder* decoder) {
  return decoder ? decoder->codec->GetReorderDelay() : 0;
}

void Hi264DecDestroy(HisDecoder* decoder) {
  delete decoder;
}

}  // namespace davoravevor
