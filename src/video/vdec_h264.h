#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "platform/video_codec.h"
#include "video/dxva2/ffmpeg_dxva2.h"
#include "video/vdec.h"

namespace davoravevor {

// H.264 or H.265 through FFmpeg. It opens itself at the first frame. Given a window and a device, it decodes on the
// device and presents each picture itself; the decode callback then gets nothing, and only stamps are queued.
class CVDECH264 : public CVDEC {
 public:
  // `window` is the owner's field, which outlives the decoder. Without one, decoding is always in software.
  explicit CVDECH264(bool h265 = false, const std::atomic<HWND>* window = nullptr);

  bool InitDecoder() override;
  void UninitDecoder() override;
  bool IsInitialized() const override { return codec_ != nullptr; }

  bool DecodeOneFrame(FrameType type, Bytes frame, uint64_t stamp) override;
  bool DrainPicture() override;
  void Flush() override;
  int GetReorderDelay() const override { return codec_ ? codec_->GetReorderDelay() : 0; }

  // When a device's JPEG file can't be written, a BMP file is tried under the same name.
  bool CaptureBMP(const char* path) override;
  bool CaptureJPEG(const char* path) override;
  void Refresh() override;
  bool ShowOSDText(int index, const char* text, uint32_t x, uint32_t y, uint32_t anchor, uint32_t colour) override;
  bool SetColorParams(int contrast, int brightness, int saturation, int hue, bool reset) override;
  bool GetColorParams(int32_t* contrast, int32_t* brightness, int32_t* saturation, int32_t* hue) override;

  // Decodes a frame that stands alone, and brings out its picture also when its stream reorders.
  bool DecodeIFrame(Bytes frame);

  // The size in an I-frame's leading parameter sets, rounded up to multiples of 16.
  std::optional<Size> GetSizeFromSps(Bytes frame) const;

 private:
  enum class Outcome {
    kNothing,
    kPicture,
    kReopened,  // the codec is a new one, which hasn't seen the frame
  };
  // Where a set-up's size comes from. The numbers show in the log.
  enum class DxvaMode { kFromSps = -1, kFromContext = 0, kAfterSwitch = 1, kAfterFailure = 2 };

  Outcome DecodeOnce(FrameType type, Bytes frame, uint64_t stamp);
  Outcome HandOn(const AVFrame& picture);

  bool WantsDxva() const { return dxva_.use && window_ && !dxva_.unsupported; }
  // Before decoding, sets up from an I-frame's parameter sets. False for a frame to drop while waiting for one.
  bool PrepareDxva(FrameType type, Bytes frame);
  // After decoding, sets up or gives up by what the codec has found. True when that has replaced the codec.
  bool ReviseDxva(FrameType type);
  Outcome Present(const AVFrame& picture);
  void InitDxva(DxvaMode mode, Size size);
  void RebuildDxva(DxvaMode mode, Size size);
  void Reopen();

  const bool h265_;
  const std::atomic<HWND>* const window_;
  std::unique_ptr<CDxva2> dxva2_;  // while active; it outlives the codec, whose frames hold its surfaces
  std::unique_ptr<CVideoCodec> codec_;
};

}  // namespace davoravevor
