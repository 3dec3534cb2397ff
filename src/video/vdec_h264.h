#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "platform/video_codec.h"
#include "video/vdec.h"

namespace davoravevor {

// H.264 or H.265 through FFmpeg. It opens itself at the first frame.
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

  // Decodes a frame that stands alone, and brings out its picture also when its stream reorders.
  bool DecodeIFrame(Bytes frame);

  // The size in an I-frame's leading parameter sets, rounded up to multiples of 16.
  std::optional<Size> GetSizeFromSps(Bytes frame) const;

 private:
  const bool h265_;
  [[maybe_unused]] const std::atomic<HWND>* const window_;
  std::unique_ptr<CVideoCodec> codec_;
};

}  // namespace davoravevor
