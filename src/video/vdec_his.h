#pragma once

#include <memory>

#include "kits/hisilicon/hi264dec.h"
#include "video/vdec.h"

namespace davoravevor {

// H.264 through the HiSilicon decoder interface. It opens itself at the first frame.
class CVDECHis : public CVDEC {
 public:
  CVDECHis() : CVDEC(ZOVORURE_VIDEO_H264_HISILICON) {}

  bool InitDecoder() override;
  // Only stores the parameters, up to their first zero byte, and says whether the decoder is open.
  bool InitDecoderEx(std::string_view param1, std::string_view param2) override;
  void UninitDecoder() override { kit_.reset(); }
  bool IsInitialized() const override { return kit_ != nullptr; }

  bool DecodeOneFrame(FrameType type, Bytes frame, uint64_t stamp) override;
  bool DrainPicture() override;
  void Flush() override;
  int GetReorderDelay() const override { return Hi264DecGetDelay(kit_.get()); }

 private:
  bool Decode(Bytes frame, uint64_t stamp, HisFlags flags);

  std::unique_ptr<HisDecoder, decltype(&Hi264DecDestroy)> kit_{nullptr, Hi264DecDestroy};
};

}  // namespace davoravevor
