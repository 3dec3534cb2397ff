#include "video/vdec_h264.h"

#include <algorithm>

#include "foundation/log.h"
#include "foundation/settings.h"
#include "video/parameter_sets.h"

namespace davoravevor {
namespace {

// The stream has to begin with a video parameter set and a sequence parameter set, and go on with another unit.
std::optional<Size> ParseH265SpsFromStream(Bytes data) {
  constexpr int kVps = 32, kSps = 33;
  const auto type_at = [&](size_t start) { return data[start + kStartCodeBytes] >> 1 & 0x3F; };
  const auto start = FindStartCode(data, 0);
  if (!start || type_at(0) != kVps || type_at(*start) != kSps) return std::nullopt;
  const auto end = FindStartCode(data, *start);
  return end ? ParseH265Sps(data.first(*end).subspan(*start + kStartCodeBytes)) : std::nullopt;
}

}  // namespace

CVDECH264::CVDECH264(bool h265, const std::atomic<HWND>* window)
    : CVDEC(ZOVORURE_VIDEO_H264), h265_(h265), window_(window) {
  dxva_.use = g_nUseDXVA2 != 0;
}

bool CVDECH264::InitDecoder() {
  if (codec_) return true;
  codec_ = h265_ ? CVideoCodec::Open(VideoStandard::kH265, dxva_.use ? 1 : 2) : CVideoCodec::Open(VideoStandard::kH264);
  SetWaitForIFrame();
  if (!codec_) UninitDecoder();
  Log(kLogNotice, "%s %d", "CVDECH264::InitDecoder", int{IsInitialized()});
  return IsInitialized();
}

void CVDECH264::UninitDecoder() {
  codec_.reset();
  dxva2_.reset();
  ClearDxvaState();
  dxva_.use = g_nUseDXVA2 != 0;
}

bool CVDECH264::DecodeOneFrame(FrameType type, Bytes frame, uint64_t stamp) {
  Outcome outcome = DecodeOnce(type, frame, stamp);
  if (outcome == Outcome::kReopened && dxva_.active) outcome = DecodeOnce(type, frame, stamp);
  if (outcome == Outcome::kReopened && dxva_.unsupported) outcome = DecodeOnce(type, frame, stamp);
  return outcome == Outcome::kPicture;
}

CVDECH264::Outcome CVDECH264::DecodeOnce(FrameType type, Bytes frame, uint64_t stamp) {
  if (!PrepareDxva(type, frame) || !InitDecoder() || !AdmitFrame(type)) return Outcome::kNothing;

  const int result = codec_->Send(frame, stamp, IsIFrame(type));
  if (ReviseDxva(type)) return Outcome::kReopened;
  const AVFrame* picture = codec_->Receive();
  if (!picture) {
    Log(kLogNotice, IsIFrame(type) ? "%s iframe fail data bframe:%d, %d" : "%s pframe fail data bframe:%d, %d",
        "CVDECH264::DecodeOneFrame", GetReorderDelay(), result);
  }
  bool delivered = false;
  for (; picture; picture = codec_->Receive()) {
    const Outcome outcome = HandOn(*picture);
    if (outcome == Outcome::kReopened) return outcome;
    delivered |= outcome == Outcome::kPicture;
  }
  return delivered ? Outcome::kPicture : Outcome::kNothing;
}

CVDECH264::Outcome CVDECH264::HandOn(const AVFrame& picture) {
  if (dxva_.active) return Present(picture);
  return !dxva_.failed && DeliverPicture(picture) ? Outcome::kPicture : Outcome::kNothing;
}

bool CVDECH264::DrainPicture() {
  SetWaitForIFrame();
  const AVFrame* picture = codec_ ? codec_->Drain() : nullptr;
  return picture && HandOn(*picture) == Outcome::kPicture;
}

void CVDECH264::Flush() {
  SetWaitForIFrame();
  if (codec_) codec_->Flush();
}

bool CVDECH264::DecodeIFrame(Bytes frame) {
  return DecodeOneFrame(kClassIFrame, frame, 0) || DrainPicture();
}

std::optional<Size> CVDECH264::GetSizeFromSps(Bytes frame) const {
  constexpr size_t kSearchedBytes = 1024;
  const Bytes head = frame.first(std::min(frame.size(), kSearchedBytes));
  const auto size = h265_ ? ParseH265SpsFromStream(head) : ParseH264SpsFromStream(head);
  if (!size) return std::nullopt;
  return Size{(size->width + 15) & ~15, (size->height + 15) & ~15};
}

}  // namespace davoravevor
