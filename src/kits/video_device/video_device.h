#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "davoravevor/davoravevor.h"
#include "platform/canvas.h"
#include "platform/ffmpeg.h"

// What accelerated decoding needs from a device. A module implements it: a shared library named kVideoDeviceModule in
// our own folder, built with the same C++ library and FFmpeg, that exports the two functions at the end.
//
// Null, nothing or false is a failure. Every object is destroyed before the one that made it, and one thread calls at a
// time.
namespace davoravevor {

inline constexpr char kVideoDeviceModule[] = "libdavoravevor-device.so";

// A four-character code, or a small number for an RGB format.
using SurfaceFormat = uint32_t;
inline constexpr SurfaceFormat kFormatNv12 = MKTAG('N', 'V', '1', '2');
inline constexpr SurfaceFormat kFormatYv12 = MKTAG('Y', 'V', '1', '2');

// A picture in the device's memory, laid out as the device sees fit.
class VideoSurface {
 public:
  virtual ~VideoSurface() = default;

  // Sets a frame's data pointers and strides, so that FFmpeg decodes into this surface.
  virtual void Describe(AVFrame* frame) = 0;
};

struct FontDescription {
  const char* face = nullptr;
  int height = 0;  // of a line
  int width = 0;   // of an average character
  int weight = 0;  // 400 is regular and 700 bold
};

class VideoFont {
 public:
  virtual ~VideoFont() = default;

  // Draws UTF-8 into the back buffer, in the colour 0xAARRGGBB. The corner may lie anywhere.
  virtual void DrawText(std::string_view text, int64_t left, int64_t top, uint32_t color) = 0;
};

enum class DeviceState { kReady, kLost, kNotReset };

// Composes pictures in a back buffer and shows it. Each Size names the region at a surface's top left corner.
class VideoDevice {
 public:
  virtual ~VideoDevice() = default;

  virtual DeviceState GetState() = 0;
  virtual std::unique_ptr<VideoFont> CreateFont(const FontDescription& description) = 0;

  // Clears the back buffer to 0xAARRGGBB and gives it. It keeps what is drawn until the next scene begins.
  virtual VideoSurface* BeginScene(uint32_t color) = 0;
  // Onto the back buffer, with linear filtering.
  virtual void Stretch(VideoSurface& decoded, Size from, Size to) = 0;
  virtual void EndScene() = 0;
  // Stretches the back buffer over a window, without waiting for the screen's refresh.
  virtual void Present(Size from, HWND window, Size to) = 0;

  // Copies to system memory, unscaled.
  virtual bool ReadPixels(VideoSurface& surface, const Canvas& canvas) = 0;
};

enum DeviceBehavior : uint32_t {
  kPreserveFpu = 0x02,
  kMultithreaded = 0x04,
  kSoftwareVertexProcessing = 0x20,
  kHardwareVertexProcessing = 0x40,
};

struct DeviceParameters {
  int adapter = 0;
  HWND window = 0;
  uint32_t behavior = 0;  // DeviceBehavior bits
  Size back_buffer_size;
  SurfaceFormat back_buffer_format = 0;
};

// The machine's adapters.
class VideoSystem {
 public:
  virtual ~VideoSystem() = default;

  virtual SurfaceFormat GetDisplayFormat(int adapter) = 0;
  virtual std::optional<bool> HasHardwareTransform(int adapter) = 0;
  virtual std::unique_ptr<VideoDevice> CreateDevice(const DeviceParameters& parameters) = 0;
};

enum class DecoderMode {
  kMpeg2,
  kMpeg2And1,
  kH264F,
  kH264E,
  kH264IntelE,
  kVc1D2010,
  kVc1D,
  kHevcMain,
  kHevcMain10,
  kVp9Profile0,
};

struct VideoDescription {
  DecoderMode mode = {};
  Size size;
  SurfaceFormat format = 0;
};

struct DecoderConfiguration {
  uint32_t bitstream_raw = 0;  // 1: slices with their long description; 2: with the short one, which only H.264 has
  bool encrypted = false;
  uint32_t id = 0;  // the device's own
};

inline constexpr uint32_t kWorkaroundIntelClearVideo = 2;

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;

  // Called when FFmpeg has read a stream's format. Gives the one of the offered formats in which this decoder's
  // surfaces are filled, and sets the context up for it; AV_PIX_FMT_NONE when none will do.
  virtual AVPixelFormat Attach(AVCodecContext* context, std::span<const AVPixelFormat> offered,
                               uint32_t workarounds) = 0;
};

class VideoDecoderService {
 public:
  virtual ~VideoDecoderService() = default;

  virtual std::optional<std::vector<DecoderMode>> GetModes() = 0;
  virtual std::optional<std::vector<SurfaceFormat>> GetRenderTargets(DecoderMode mode) = 0;
  virtual std::optional<std::vector<DecoderConfiguration>> GetConfigurations(const VideoDescription& description) = 0;

  virtual std::unique_ptr<VideoSurface> CreateSurface(Size size, SurfaceFormat format) = 0;
  virtual std::unique_ptr<VideoDecoder> CreateDecoder(const VideoDescription& description,
                                                      const DecoderConfiguration& configuration,
                                                      std::span<VideoSurface* const> surfaces) = 0;
};

// Lends a device to decoders. Its calls come in this order, and destroying it closes the handle.
class VideoDeviceManager {
 public:
  virtual ~VideoDeviceManager() = default;

  virtual bool ResetDevice(VideoDevice& device) = 0;
  virtual bool OpenDeviceHandle() = 0;
  virtual std::unique_ptr<VideoDecoderService> GetDecoderService() = 0;
};

// A module's exports. The caller owns the results.
extern "C" {
ZOVORURE_API VideoSystem* Direct3DCreate9();
ZOVORURE_API VideoDeviceManager* DXVA2CreateDirect3DDeviceManager9();
}

}  // namespace davoravevor
