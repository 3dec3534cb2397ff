/*
 * Makes the choices for a DXVA2 decoder that depend on the codec: mode, configuration, accepted
 * profiles, and the size and number of surfaces. The mode has to be chosen first, because the
 * configurations are queried with a description that contains it. Both lookups report a failure
 * through Dxva2Fail and return an empty optional.
 */
#include "video/dxva2/modes.h"

#include <algorithm>

#include "foundation/debug_print.h"
#include "video/dxva2/report.h"

namespace davoravevor {
namespace {

// In order of preference.
constexpr struct {
  DecoderMode mode;
  AVCodecID codec;
} kModes[] = {
    {DecoderMode::kMpeg2, AV_CODEC_ID_MPEG2VIDEO}, {DecoderMode::kMpeg2And1, AV_CODEC_ID_MPEG2VIDEO},
    {DecoderMode::kH264F, AV_CODEC_ID_H264},       {DecoderMode::kH264E, AV_CODEC_ID_H264},
    {DecoderMode::kH264IntelE, AV_CODEC_ID_H264},  {DecoderMode::kVc1D2010, AV_CODEC_ID_VC1},
    {DecoderMode::kVc1D2010, AV_CODEC_ID_WMV3},    {DecoderMode::kVc1D, AV_CODEC_ID_VC1},
    {DecoderMode::kVc1D, AV_CODEC_ID_WMV3},        {DecoderMode::kHevcMain, AV_CODEC_ID_HEVC},
    {DecoderMode::kHevcMain10, AV_CODEC_ID_HEVC},  {DecoderMode::kVp9Profile0, AV_CODEC_ID_VP9},
};

template <typename T>
bool Contains(const std::vector<T>& values, T value) {
  return std::ranges::find(values, value) != values.end();
}

void PrintTarget(SurfaceFormat target) {
  if (const char* name = Dxva2FindOutputFormat(target)) {
    DebugPrint("%s is supported for output\n", name);
  } else {
    // The format is printed as a number and as its four characters. They have no NUL behind them,
    // so the precision of 4 is what ends the read.
    DebugPrint("%d is supported for output (%4.4s)\n", target, reinterpret_cast<const char*>(&target));
  }
}

// 0 for a configuration that FFmpeg can't feed.
int ScoreOf(const DecoderConfiguration& configuration, AVCodecID codec) {
  const uint32_t raw = configuration.bitstream_raw;
  if (raw != 1 && (raw != 2 || codec != AV_CODEC_ID_H264)) return 0;
  // Lack of encryption outweighs the raw kind: an unencrypted 1 scores 17, an encrypted 2 only 2.
  // Among unencrypted ones H.264 prefers 2, with 18.
  return raw + (configuration.encrypted ? 0 : 16);
}

}  // namespace

const char* Dxva2FindOutputFormat(SurfaceFormat format) {
  return format == kFormatYv12 ? "YV12" : format == kFormatNv12 ? "NV12" : nullptr;
}

std::optional<DecoderMode> Dxva2ChooseMode(VideoDecoderService& service, AVCodecID codec) {
  const auto offered = service.GetModes();
  if (!offered) {
    Dxva2Fail("Failed to retrieve decoder device GUIDs\n");
    return std::nullopt;
  }
  for (const auto& row : kModes) {
    // The table's order decides, not the device's. A mode whose targets can't be read or don't
    // include NV12 is passed over, and a later row may still win.
    if (row.codec != codec || !Contains(*offered, row.mode)) continue;
    const auto targets = service.GetRenderTargets(row.mode);
    if (!targets) continue;
    std::ranges::for_each(*targets, PrintTarget);
    if (Contains(*targets, kFormatNv12)) return row.mode;
  }
  Dxva2Fail("No decoder device for codec found\n");
  return std::nullopt;
}

std::optional<DecoderConfiguration> Dxva2GetDecoderConfiguration(VideoDecoderService& service, AVCodecID codec,
                                                                 const VideoDescription& description) {
  const auto offered = service.GetConfigurations(description);
  if (!offered) {
    Dxva2Fail("Unable to retrieve decoder configurations\n");
    return std::nullopt;
  }
  const auto score = [codec](const DecoderConfiguration& configuration) { return ScoreOf(configuration, codec); };
  const auto best = std::ranges::max_element(*offered, {}, score);  // the first of equals
  // An empty list gives end(), which must be ruled out before `best` is read. A best score of 0
  // means that no configuration is usable.
  if (best != offered->end() && score(*best) > 0) return *best;
  Dxva2Fail("No valid decoder configuration available\n");
  return std::nullopt;
}

bool Dxva2CheckProfile(const AVCodecContext& context) {
  if (context.codec_id != AV_CODEC_ID_H264) return true;
  // The constrained flag is masked out, so Constrained Baseline counts as Baseline and passes,
  // while High 10 with 110 is above High's 100 and fails. FFmpeg's value for an unknown profile is
  // negative and passes too, which is why GetFormatDxva2 checks again.
  if ((context.profile & ~FF_PROFILE_H264_CONSTRAINED) <= FF_PROFILE_H264_HIGH) return true;
  Dxva2Fail("Unsupported H.264 profile for DXVA2 HWAccel: %d\n", context.profile);
  return false;
}

Size Dxva2GetSurfaceSize(const AVCodecContext& context) {
  const int alignment = context.codec_id == AV_CODEC_ID_MPEG2VIDEO ? 32
                        : context.codec_id == AV_CODEC_ID_HEVC     ? 128
                                                                   : 16;
  // Rounds both sides up: an HEVC picture coded as 1920 x 1080 needs surfaces of 1920 x 1152.
  return {FFALIGN(context.coded_width, alignment), FFALIGN(context.coded_height, alignment)};
}

int Dxva2GetSurfaceCount(const AVCodecContext& context) {
  constexpr int kWorking = 4;
  const AVCodecID codec = context.codec_id;
  const int references = codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC ? 16 : codec == AV_CODEC_ID_VP9 ? 8 : 2;
  // Frame threads work on several pictures at once, so each adds a surface. H.264 with 8 of them
  // needs 4 + 16 + 8 = 28, and MPEG-2 without them 4 + 2 = 6.
  return kWorking + references + (context.active_thread_type & FF_THREAD_FRAME ? context.thread_count : 0);
}

}  // namespace davoravevor
