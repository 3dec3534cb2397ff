/*
 * Fits an H.265 decoder to the CVDEC interface, with the held pointer as the one sign of whether
 * it is open.
 */
#pragma once

#include <memory>

#include "kits/h265/hw265d.h"
#include "video/vdec.h"

namespace davoravevor {

// H.265 through the kit. It refuses frames until InitDecoder has succeeded.
class CVDECHi265 : public CVDEC {
 public:
  CVDECHi265() : CVDEC(ZOVORURE_VIDEO_H265_KIT) {}

  bool InitDecoder() override;
  void UninitDecoder() override { kit_.reset(); }
  bool IsInitialized() const override { return kit_ != nullptr; }

  bool DecodeOneFrame(FrameType type, Bytes frame, uint64_t stamp) override;
  bool DrainPicture() override;
  void Flush() override;
  int GetReorderDelay() const override { return IHW265D_GetDelay(kit_.get()); }

 private:
  bool Decode(const Hi265Input& input);

  // The deleter is a function pointer, so it has to be given here; it runs only when a decoder is
  // held.
  std::unique_ptr<Hi265Decoder, decltype(&IHW265D_Delete)> kit_{nullptr, IHW265D_Delete};
};

}  // namespace davoravevor
