/*
 * Implements the video device interfaces in system memory: FFmpeg's software decoders fill planar
 * surfaces, and libyuv converts and scales them into a back buffer and from there into a window.
 * Objects are created from one another, from system to device and from manager to service to
 * surfaces and decoder. Creation and other calls that can fail on request first ask Works, which
 * consults the shared record. The objects also note there what they were asked for and how many of
 * them are alive. The lock on that record is not recursive, so code holding it must not create or
 * destroy a counted object.
 */
#include "video/dxva2/memory_device.h"

#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "kits/display/text_mask.h"
#include "platform/window.h"

namespace davoravevor::test {
namespace {

constexpr SurfaceFormat kFormatRgb32 = 22;

// The shared record, locked for one expression: several players may use the module at once.
class Shared {
 public:
  MemoryDevice* operator->() const { return GetMemoryDevice(); }

 private:
  static constinit inline std::mutex mutex_;
  // A temporary Shared holds the lock until the end of the full expression, a named one until the
  // end of its block.
  std::lock_guard<std::mutex> guard_{mutex_};
};

bool Works(std::string_view call) {
  const Shared shared;
  // The counters move only for the named call. With successes_left and failures_left both 1, the
  // first call works, the second fails and later ones work again, because the last test then finds
  // 0 or less.
  return shared->failing != call || shared->successes_left-- > 0 || shared->failures_left-- <= 0;
}

template <typename T, typename... Args>
std::unique_ptr<T> Make(std::string_view call, Args&&... args) {
  // A null pointer is how a failed creation reaches the caller. Nothing is constructed then, so
  // the count of living objects stays as it was.
  return Works(call) ? std::make_unique<T>(std::forward<Args>(args)...) : nullptr;
}

struct Counted {
  Counted() { ++Shared()->objects_alive; }
  ~Counted() { --Shared()->objects_alive; }
};

void Scale(const Canvas& source, Size from, const Canvas& target, Size to) {
  libyuv::ARGBScale(source.pixels, source.GetStride(), from.width, from.height, target.pixels, target.GetStride(),
                    to.width, to.height, libyuv::kFilterBilinear);
}

class Surface : public VideoSurface, Counted {
 public:
  // Fills the canvas from the top left corner.
  virtual void Read(const Canvas& canvas) = 0;
};

// Stands for NV12 but is planar, as the software decoders need it. They also read a little past a plane's end.
class DecodeSurface : public Surface {
 public:
  // Rows are padded to a multiple of 128 bytes, so a width of 310 gets a stride of 384.
  explicit DecodeSurface(Size size) : stride_(FFALIGN(size.width, 128)) {
    // Eight spare rows give the decoders room to read past the end. A chroma plane has half the
    // stride and half the rows, hence a quarter: at 384 by 248 that is 95232 bytes for luma and
    // 23808 for each chroma plane.
    const size_t luma_bytes = static_cast<size_t>(stride_) * (size.height + 8);
    for (int i = 0; i < 3; ++i) planes_[i].reset(static_cast<uint8_t*>(av_mallocz(luma_bytes / (i ? 4 : 1))));
  }

  void Describe(AVFrame* frame) override {
    for (int i = 0; i < 3; ++i) {
      // The frame only borrows the planes. The surface still owns them and has to outlive their
      // use.
      frame->data[i] = planes_[i].get();
      frame->linesize[i] = stride_ / (i ? 2 : 1);
    }
  }

  void Read(const Canvas& canvas) override {
    libyuv::I420ToARGB(planes_[0].get(), stride_, planes_[1].get(), stride_ / 2, planes_[2].get(), stride_ / 2,
                       canvas.pixels, canvas.GetStride(), canvas.size.width, canvas.size.height);
  }

 private:
  struct Free {
    void operator()(uint8_t* plane) const { av_free(plane); }
  };

  const int stride_;
  std::unique_ptr<uint8_t, Free> planes_[3];
};

class RgbSurface : public Surface {
 public:
  explicit RgbSurface(Size size) : pixels_(size.GetArea() * Canvas::kPixelBytes), canvas{pixels_.data(), size} {}

  void Describe(AVFrame*) override {}
  // Both sizes are the target's, so this copies the top left corner without scaling. The target
  // must not be larger than the surface.
  void Read(const Canvas& target) override { Scale(canvas, target.size, target, target.size); }

 private:
  std::vector<uint8_t> pixels_;

 public:
  // It points into pixels_ and so has to be declared after it, since members are initialized in
  // that order.
  const Canvas canvas;
};

class Font : public VideoFont, Counted {
 public:
  Font(const FontDescription& description, const Canvas& target) : description_(description), target_(target) {
    Shared()->font_size = {description.width, description.height};
  }

  void DrawText(std::string_view text, int64_t left, int64_t top, uint32_t color) override {
    // A description of 36x60 gives an em of 72x50.
    const Size em = {description_.width * 2, description_.height * 5 / 6};
    TextMask(text, description_.face, em).Paint(target_, left, top, color);
  }

 private:
  const FontDescription description_;
  // Points into the device's back buffer, so a font must not outlive its device.
  const Canvas target_;
};

class Device : public VideoDevice, Counted {
 public:
  explicit Device(const DeviceParameters& parameters) : back_(parameters.back_buffer_size) {
    // The lock is taken only in the body, because the Counted base and the back buffer have
    // already locked the record for themselves by then.
    const Shared shared;
    shared->parameters = parameters;
    ++shared->devices_made;
    if (!shared->lasting) shared->state = DeviceState::kReady;
  }

  DeviceState GetState() override { return Shared()->state; }

  std::unique_ptr<VideoFont> CreateFont(const FontDescription& description) override {
    return Make<Font>("CreateFont", description, back_.canvas);
  }

  VideoSurface* BeginScene(uint32_t color) override {
    const Canvas& canvas = back_.canvas;
    libyuv::ARGBRect(canvas.pixels, canvas.GetStride(), 0, 0, canvas.size.width, canvas.size.height, color);
    return &back_;
  }

  void Stretch(VideoSurface& decoded, Size from, Size to) override {
    const RgbSurface converted(from);
    // The cast relies on surfaces coming from this module. The part to show is converted at its
    // own size first and then scaled into the top left of the back buffer.
    static_cast<Surface&>(decoded).Read(converted.canvas);
    Scale(converted.canvas, from, back_.canvas, to);
  }

  void EndScene() override {}

  void Present(Size from, HWND window, Size to) override {
    // The window object is kept between pictures and rebuilt only when the handle changes.
    if (std::exchange(window_id_, window) != window) window_.emplace(window);
    const auto canvas = window_->BeginPaint(to);
    // Without a canvas the picture is dropped silently, and the caller is not told.
    if (!canvas) return;
    Scale(back_.canvas, from, *canvas, to);
    window_->EndPaint({}, true);
  }

  bool ReadPixels(VideoSurface& surface, const Canvas& canvas) override {
    if (!Works("ReadPixels")) return false;
    static_cast<Surface&>(surface).Read(canvas);
    return true;
  }

 private:
  RgbSurface back_;
  HWND window_id_ = 0;
  std::optional<HostWindow> window_;
};

class System : public VideoSystem, Counted {
 public:
  SurfaceFormat GetDisplayFormat(int) override { return kFormatRgb32; }
  std::optional<bool> HasHardwareTransform(int) override { return Shared()->hardware_transform; }
  std::unique_ptr<VideoDevice> CreateDevice(const DeviceParameters& parameters) override {
    return Make<Device>("CreateDevice", parameters);
  }
};

class Decoder : public VideoDecoder, Counted {
 public:
  AVPixelFormat Attach(AVCodecContext*, std::span<const AVPixelFormat> offered, uint32_t workarounds) override {
    Shared()->workarounds = workarounds;
    // Choosing a planar 8-bit 4:2:0 format keeps FFmpeg decoding in software, into these surfaces.
    // If none is offered, as for 10-bit streams, the result is AV_PIX_FMT_NONE.
    const auto found = std::ranges::find_first_of(offered, std::array{AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P});
    return found == offered.end() ? AV_PIX_FMT_NONE : *found;
  }
};

class Service : public VideoDecoderService, Counted {
 public:
  std::optional<std::vector<DecoderMode>> GetModes() override {
    if (!Works("GetModes")) return std::nullopt;
    const Shared shared;
    std::vector<DecoderMode> modes;
    for (const auto& [mode, targets] : shared->modes) modes.insert(modes.begin(), mode);  // least preferred first
    return modes;
  }

  std::optional<std::vector<SurfaceFormat>> GetRenderTargets(DecoderMode mode) override {
    if (!Works("GetRenderTargets")) return std::nullopt;
    // An empty optional stored for the mode is passed on as a failure. A mode that is not in the
    // map would throw, so callers should pass one that GetModes returned.
    return Shared()->modes.at(mode);
  }

  std::optional<std::vector<DecoderConfiguration>> GetConfigurations(const VideoDescription&) override {
    if (!Works("GetConfigurations")) return std::nullopt;
    return Shared()->configurations;
  }

  std::unique_ptr<VideoSurface> CreateSurface(Size size, SurfaceFormat format) override {
    Shared()->surface_size = size;
    return format == kFormatNv12 ? Make<DecodeSurface>("CreateSurface", size) : nullptr;
  }

  std::unique_ptr<VideoDecoder> CreateDecoder(const VideoDescription& description,
                                              const DecoderConfiguration& configuration,
                                              std::span<VideoSurface* const> surfaces) override {
    // Created before the lock is taken, since Make and the Counted base need the lock themselves.
    // The request is recorded even when the creation fails.
    auto decoder = Make<Decoder>("CreateDecoder");
    const Shared shared;
    shared->description = description;
    shared->configuration = configuration;
    shared->surface_count = surfaces.size();
    return decoder;
  }
};

class Manager : public VideoDeviceManager, Counted {
 public:
  bool ResetDevice(VideoDevice&) override { return Works("ResetDevice"); }
  bool OpenDeviceHandle() override { return Works("OpenDeviceHandle"); }
  std::unique_ptr<VideoDecoderService> GetDecoderService() override { return Make<Service>("GetDecoderService"); }
};

}  // namespace

MemoryDevice* GetMemoryDevice() {
  // Never deleted, so objects destroyed late, at the end of the process, can still count
  // themselves down.
  static MemoryDevice* const device = new MemoryDevice;
  return device;
}

}  // namespace davoravevor::test

namespace davoravevor {

VideoSystem* Direct3DCreate9() {
  // The caller takes ownership of the raw pointer, which is null when the creation was made to
  // fail.
  return test::Make<test::System>("CreateSystem").release();
}

VideoDeviceManager* DXVA2CreateDirect3DDeviceManager9() {
  return test::Make<test::Manager>("CreateManager").release();
}

}  // namespace davoravevor
