#pragma once

#include <optional>

#include "kits/video_device/video_device.h"

// What to ask of a device for a codec. A choice that fails says why in FFmpeg's log.
namespace davoravevor {

// The name of a format that we know, or null.
const char* Dxva2FindOutputFormat(SurfaceFormat format);

// The most preferred of the codec's modes that the device offers with an NV12 target.
std::optional<DecoderMode> Dxva2ChooseMode(VideoDecoderService& service, AVCodecID codec);

std::optional<DecoderConfiguration> Dxva2GetDecoderConfiguration(VideoDecoderService& service, AVCodecID codec,
                                                                 const VideoDescription& description);

// False for H.264 above the High profile. A profile that isn't known yet passes.
bool Dxva2CheckProfile(const AVCodecContext& context);

Size Dxva2GetSurfaceSize(const AVCodecContext& context);
int Dxva2GetSurfaceCount(const AVCodecContext& context);

}  // namespace davoravevor
