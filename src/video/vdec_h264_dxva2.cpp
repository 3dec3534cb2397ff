// The accelerated side of CVDECH264. With the switch on and a window field, a decoder is in one of four states:
//
//   waiting ── set-up at an I-frame ──► active ── presenting fails, and so does a new set-up ──► failed
//      │                                 │  ▲                                                       │
//      └─► unsupported ◄── a stream that ┘  └─────────────── set-up at an I-frame ──────────────────┘
//                          the device can't decode

#include <cstdlib>

#include "foundation/log.h"
#include "video/vdec_h264.h"

namespace davoravevor {
namespace {

constexpr char kDecodeOneFrame[] = "CVDECH264::DecodeOneFrame";

Size CodedSizeOf(const AVCodecContext& context) {
  return {context.coded_width, context.coded_height};
}

bool HasChanged(int side, int coded, int plain) {
  constexpr int kMacroblock = 16;
  return std::abs(side - coded) >= kMacroblock && std::abs(side - plain) >= kMacroblock;
}

}  // namespace

void CVDECH264::InitDxva(DxvaMode mode, Size size) {
  if (!codec_) return;
  AVCodecContext* const context = codec_->context();
  if (mode != DxvaMode::kFromContext) {
    context->coded_width = size.width;
    context->coded_height = size.height;
  }

  auto dxva2 = std::make_unique<CDxva2>();
  if (dxva2->Dxva2Init(context, *window_) != 0) {
    if (dxva_.failed) {
      SetWaitForIFrame();
    } else {
      dxva_.unsupported = true;
    }
    return;
  }
  dxva2_ = std::move(dxva2);
  dxva_.active = true;
  dxva_.failed = false;
  Log(kLogDetail, "%s nMode:%d dxva2 ok! w:%d h:%d c:%d", "CVDECH264::InitDxva", static_cast<int>(mode), size.width,
      size.height, int{context->codec_id});
  OnSizeChanged(CodedSizeOf(*context));
}

void CVDECH264::Reopen() {
  UninitDecoder();
  dxva_.use = true;  // whatever the switch says by now; it also keeps the codec to the one thread that a device needs
  InitDecoder();
}

void CVDECH264::RebuildDxva(DxvaMode mode, Size size) {
  Reopen();
  dxva_.failed = mode == DxvaMode::kAfterFailure;
  InitDxva(mode, size);
}

bool CVDECH264::PrepareDxva(FrameType type, Bytes frame) {
  if (!WantsDxva() || dxva_.failed) return true;
  if (!IsIFrame(type)) return dxva_.active;
  const std::optional<Size> size = GetSizeFromSps(frame);
  if (!size) return true;

  if (!dxva_.active) {
    InitDxva(DxvaMode::kFromSps, *size);
  } else if (const AVCodecContext& context = *codec_->context();
             HasChanged(size->width, context.coded_width, context.width) ||
             HasChanged(size->height, context.coded_height, context.height)) {
    Log(kLogTrace, "%s dxva2 change! w:%d h:%d --> w:%d h:%d", kDecodeOneFrame, context.coded_width,
        context.coded_height, size->width, size->height);
    RebuildDxva(DxvaMode::kFromSps, *size);
  }
  return true;
}

// This goes by what the codec has read and doesn't wait for a picture, which a stream with B-frames holds back.
bool CVDECH264::ReviseDxva(FrameType type) {
  const AVCodecContext& context = *codec_->context();
  const Size coded = CodedSizeOf(context);
  const auto log_unsupported = [&] {
    Log(kLogTrace, "%s dxva2 not support! w:%d h:%d c:%d", kDecodeOneFrame, context.width, context.height,
        int{context.codec_id});
  };

  if (!dxva_.active) {
    if (!WantsDxva() || !IsIFrame(type) || coded.IsEmpty()) return false;
    InitDxva(DxvaMode::kFromContext, {});
    if (dxva_.unsupported) log_unsupported();
    if (!dxva_.active) return false;
  } else if (dxva2_->GetMisfit() == CDxva2::Misfit::kNone) {
    return false;
  } else if (dxva2_->GetMisfit() == CDxva2::Misfit::kFormat) {
    log_unsupported();
    Reopen();
    dxva_.unsupported = true;
    return true;
  }
  RebuildDxva(DxvaMode::kAfterSwitch, coded);
  return true;
}

CVDECH264::Outcome CVDECH264::Present(const AVFrame& picture) {
  if (dxva2_->Dxva2Present(picture, *window_) == 0) {
    HoldStampOnly(picture.pts);
    return Outcome::kPicture;
  }
  RebuildDxva(DxvaMode::kAfterFailure, CodedSizeOf(*codec_->context()));
  return Outcome::kReopened;
}

bool CVDECH264::CaptureBMP(const char* path) {
  return dxva2_ ? dxva2_->Dxva2CaptureBMP(path) : CVDEC::CaptureBMP(path);
}

bool CVDECH264::CaptureJPEG(const char* path) {
  return dxva2_ ? dxva2_->Dxva2CaptureJPEG(path) || CaptureBMP(path) : CVDEC::CaptureJPEG(path);
}

void CVDECH264::Refresh() {
  if (dxva2_) dxva2_->Dxva2Redraw(*window_);
}

bool CVDECH264::ShowOSDText(int index, const char* text, uint32_t x, uint32_t y, uint32_t anchor, uint32_t colour) {
  if (dxva2_) dxva2_->Dxva2SetOSDText(index, text, x, y, anchor, colour);
  return dxva2_ != nullptr;
}

bool CVDECH264::SetColorParams(int contrast, int brightness, int saturation, int hue, bool reset) {
  if (dxva2_) dxva2_->Dxva2SetColorParams({contrast, brightness, saturation, hue}, reset);
  return dxva2_ != nullptr;
}

bool CVDECH264::GetColorParams(int32_t* contrast, int32_t* brightness, int32_t* saturation, int32_t* hue) {
  if (!dxva2_) return false;
  const ColorParams& values = dxva2_->Dxva2GetColorParams();
  if (contrast) *contrast = values.contrast;
  if (brightness) *brightness = values.brightness;
  if (saturation) *saturation = values.saturation;
  if (hue) *hue = values.hue;
  return true;
}

}  // namespace davoravevor
