#pragma once

#include <memory>
#include <vector>

#include "support/video_clip.h"
#include "video/vdec_h264.h"
#include "video/vdec_hi265.h"
#include "video/vdec_his.h"

namespace davoravevor::test {

inline Picture CopyOf(const YuvView& view) {
  return Picture::FromPlanes(view.y, view.y_stride, view.u, view.v, view.uv_stride, view.size.width, view.size.height);
}

// The picture filled up to multiples of 4 with its edge pixels.
inline Picture RoundedUp(const Picture& picture) {
  const Size from = {picture.width, picture.height}, to = {(from.width + 3) / 4 * 4, (from.height + 3) / 4 * 4};
  const auto extend = [](const std::vector<uint8_t>& plane, Size in, Size out) {
    std::vector<uint8_t> result;
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        result.push_back(plane[std::min(y, in.height - 1) * in.width + std::min(x, in.width - 1)]);
      }
    }
    return result;
  };
  return {to.width, to.height, extend(picture.y, from, to), extend(picture.u, ChromaSizeOf(from), ChromaSizeOf(to)),
          extend(picture.v, ChromaSizeOf(from), ChromaSizeOf(to))};
}

// An open decoder, and what its callbacks have heard.
struct DecoderRig {
  explicit DecoderRig(uint32_t video_codec = ZOVORURE_VIDEO_H264, const std::atomic<HWND>* window = nullptr) {
    if (video_codec == ZOVORURE_VIDEO_H264_HISILICON) {
      decoder = std::make_unique<CVDECHis>();
    } else if (video_codec == ZOVORURE_VIDEO_H265_KIT) {
      decoder = std::make_unique<CVDECHi265>();
    } else {
      decoder = std::make_unique<CVDECH264>(video_codec == ZOVORURE_VIDEO_H265, window);
    }
    decoder->InitDecoder();
    decoder->SetDecCallBack(this, OnPicture);
    decoder->SetSizeCallBack(this, OnSize);
  }

  bool Decode(const ClipFrame& frame) { return decoder->DecodeOneFrame(frame.type(), frame.data, frame.stamp); }

  void DecodeAll(const VideoClip& clip) {
    for (const ClipFrame& frame : clip.frames) Decode(frame);
    Drain();
  }

  void Drain() {
    while (decoder->DrainPicture()) continue;
  }

  static void OnPicture(uint8_t* y, uint32_t y_stride, uint8_t* u, uint8_t* v, uint32_t uv_stride, uint32_t width,
                        uint32_t height, uint64_t stamp, uint32_t, void* user) {
    auto& rig = *static_cast<DecoderRig*>(user);
    rig.pictures.push_back(Picture::FromPlanes(y, y_stride, u, v, uv_stride, width, height));
    rig.stamps.push_back(stamp);
  }

  static void OnSize(uint32_t width, uint32_t height, void* user) {
    static_cast<DecoderRig*>(user)->sizes.push_back({static_cast<int>(width), static_cast<int>(height)});
  }

  std::unique_ptr<CVDEC> decoder;
  std::vector<Picture> pictures;
  std::vector<uint64_t> stamps;
  std::vector<Size> sizes;
};

}  // namespace davoravevor::test
