#pragma once

#include <memory>

#include "platform/frame_pool.h"

struct SwsContext;

namespace davoravevor {

// Turns pictures of another depth or sampling into 8-bit 4:2:0 of limited range.
class CFrameConverter {
 public:
  // Replaces the frame's planes. False, and the frame untouched, when that can't be done.
  bool ToI420(AVFrame* frame);

 private:
  struct Source {
    int width = 0;
    int height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    bool full_range = false;

    bool operator==(const Source&) const = default;
  };
  struct ScalerDeleter {
    void operator()(SwsContext* scaler) const;
  };

  bool Prepare(const Source& source);

  Source source_;
  std::unique_ptr<SwsContext, ScalerDeleter> scaler_;
  CFramePool pool_;
  FramePtr converted_ = MakeFrame();
};

}  // namespace davoravevor
