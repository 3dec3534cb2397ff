/*
 * Wraps a video codec in a decoder object that lives in memory from the caller's own callbacks. A
 * decode call sends one access unit, or drains the codec, and passes on a picture if one is ready.
 * Creation and deletion mirror each other, so the object must end in IHW265D_Delete and not in a
 * plain delete.
 */
#include "kits/h265/hw265d.h"

#include <memory>
#include <new>

#include "platform/video_codec.h"

namespace davoravevor {

struct Hi265Decoder {
  Hi265CreateParams params;
  std::unique_ptr<CVideoCodec> codec;
};

Hi265Result IHW265D_Create(Hi265Decoder** decoder, const Hi265CreateParams& params) {
  constexpr int kOwnThreads = 4;
  if (!decoder || !params.allocate || !params.release || params.order != Hi265Order::kDisplay) return kHi265BadArgument;

  auto codec = CVideoCodec::Open(VideoStandard::kH265, params.threads == Hi265Threads::kOwn ? kOwnThreads : 1);
  // Memory is requested only once the codec is open, so no failure leaves a block to release.
  // Either failure is reported as kHi265NoMemory.
  void* memory = codec ? params.allocate(params.channel, sizeof(Hi265Decoder)) : nullptr;
  if (!memory) return kHi265NoMemory;
  *decoder = new (memory) Hi265Decoder{params, std::move(codec)};
  return kHi265Ok;
}

Hi265Result IHW265D_Decode(Hi265Decoder* decoder, const Hi265Input& input, Hi265Output* output) {
  if (!decoder || !output) return kHi265BadArgument;
  *output = {};

  CVideoCodec& codec = *decoder->codec;
  const bool drain = input.mode == Hi265Mode::kDrain;
  // A refused unit doesn't end the call, since an earlier picture may still be waiting. The error
  // is reported only when there is none.
  const bool refused = !drain && codec.Send(input.stream, input.stamp, input.key) < 0;
  if (const AVFrame* frame = drain ? codec.Drain() : codec.Receive()) {
    *output = {static_cast<uint64_t>(frame->pts), frame->key_frame ? Hi265FrameType::kIntra : Hi265FrameType::kInter,
               Hi265Status::kPicture, ViewOf(*frame)};
  } else if (refused) {
    if (decoder->params.log) decoder->params.log(decoder->params.channel, "the access unit can't be decoded");
    return kHi265BadStream;
  }
  // Without a picture this is still a success, and the output keeps the kNoPicture status set
  // above.
  return kHi265Ok;
}

void IHW265D_Flush(Hi265Decoder* decoder) {
  if (decoder) decoder->codec->Flush();
}

int IHW265D_GetDelay(const Hi265Decoder* decoder) {
  return decoder ? decoder->codec->GetReorderDelay() : 0;
}

void IHW265D_Delete(Hi265Decoder* decoder) {
  if (!decoder) return;
  // Copied because the parameters lie inside the object that is about to be destroyed, and
  // `release` is needed after that.
  const Hi265CreateParams params = decoder->params;
  std::destroy_at(decoder);
  params.release(params.channel, decoder);
}

}  // namespace davoravevor
