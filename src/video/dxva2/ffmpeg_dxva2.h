#pragma once

#include <memory>
#include <optional>

#include "kits/display/color_params.h"
#include "kits/video_device/video_device.h"
#include "platform/shared_library.h"
#include "video/dxva2/presenter.h"
#include "video/dxva2/surface_pool.h"

namespace davoravevor {

// Lets one codec context decode into a device's surfaces, and shows them. The owner lets in one thread at a time, and
// frees the context and its frames before this.
class CDxva2 {
 public:
  // Why FFmpeg got no surface for a frame, when that won't pass by itself.
  enum class Misfit {
    kNone,
    kSize,    // the set-up was made for another picture; a new one will do
    kFormat,  // the device can't decode this stream
  };

  ~CDxva2() { Dxva2Uninit(); }

  // Sets up for the context's codec and coded size, and takes over its callbacks. 0, or FFmpeg's negative error with
  // the reason in FFmpeg's log and the context untouched.
  int Dxva2Init(AVCodecContext* context, HWND window);
  Misfit GetMisfit() const { return misfit_; }

  // All below need a successful Dxva2Init.

  // 0 when the frame was shown or the window is hidden. After any other result the set-up has to be made anew.
  int Dxva2Present(const AVFrame& frame, HWND window);
  void Dxva2Redraw(HWND window) { presenter_->Dxva2PresentLast(window); }

  // The last picture that was shown, with its text. False when there is none or the file isn't whole.
  bool Dxva2CaptureBMP(const char* path) { return presenter_->Capture(path, WriteBmpFile); }
  bool Dxva2CaptureJPEG(const char* path) { return presenter_->Capture(path, WriteJpegFile); }

  // There is one text, whatever the index.
  void Dxva2SetOSDText(int /*index*/, const char* text, uint32_t x, uint32_t y, uint32_t anchor, uint32_t color) {
    presenter_->SetText(text, x, y, anchor, color);
  }

  // The values are only kept: a device has no way to apply them.
  void Dxva2SetColorParams(const ColorParams& color, bool reset) { color_ = reset ? ColorParams() : color.Clamped(); }
  const ColorParams& Dxva2GetColorParams() const { return color_; }

 private:
  int Dxva2Alloc(const AVCodecContext& context, HWND window);
  int Dxva2CreateDecoder(const AVCodecContext& context);
  void Dxva2DestroyDecoder();
  void Dxva2Uninit();

  // FFmpeg's callbacks.
  static AVPixelFormat GetFormatDxva2(AVCodecContext* context, const AVPixelFormat* offered);
  static int Dxva2GetBuffer(AVCodecContext* context, AVFrame* frame, int flags);

  SharedLibrary module_;
  std::unique_ptr<VideoSystem> system_;
  std::unique_ptr<VideoDevice> device_;
  std::unique_ptr<VideoDeviceManager> manager_;
  std::unique_ptr<VideoDecoderService> service_;
  CSurfacePool pool_;
  std::unique_ptr<VideoDecoder> decoder_;
  std::optional<CPresenter> presenter_;

  VideoDescription description_;
  AVPixelFormat pixel_format_ = AV_PIX_FMT_NONE;  // known once FFmpeg has read the stream's format
  Misfit misfit_ = Misfit::kNone;
  ColorParams color_;
};

}  // namespace davoravevor
