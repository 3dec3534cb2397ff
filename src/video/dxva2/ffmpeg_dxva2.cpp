/*
 * Sets up DXVA2 decoding for an FFmpeg codec context and shows the decoded surfaces. Dxva2Init
 * builds a chain of device objects, then the surface pool, the decoder and the presenter, and at
 * last installs callbacks that find this object through the context's opaque pointer. FFmpeg calls
 * them to agree on a pixel format and to borrow a surface for a frame, which Dxva2Present later
 * turns back into its surface. When a stream doesn't fit the set-up, the callbacks leave the
 * reason in misfit_.
 */
#include "video/dxva2/ffmpeg_dxva2.h"

#include <new>

#include "foundation/debug_print.h"
#include "foundation/module_path.h"
#include "video/dxva2/modes.h"
#include "video/dxva2/report.h"

namespace davoravevor {
namespace {

constexpr int kAdapter = 0;

// An empty optional means that there is no answer about the hardware. It falls back to software
// vertex processing, without kPreserveFpu.
uint32_t BehaviorFor(std::optional<bool> hardware_transform) {
  if (!hardware_transform) return kSoftwareVertexProcessing | kMultithreaded;
  return (*hardware_transform ? kHardwareVertexProcessing : kSoftwareVertexProcessing) | kMultithreaded | kPreserveFpu;
}

}  // namespace

int CDxva2::Dxva2Init(AVCodecContext* context, HWND window) {
  if (!window) return AVERROR(EINVAL);
  int result = Dxva2Alloc(*context, window);
  if (result == 0 && !Dxva2CheckProfile(*context)) result = AVERROR(EINVAL);
  if (result == 0 && (result = Dxva2CreateDecoder(*context)) != 0) Dxva2Fail("Error creating the DXVA2 decoder\n");
  if (result != 0) {
    // The set-up may have stopped at any step. Resetting a pointer that was never filled does
    // nothing, so one clean-up serves them all.
    Dxva2Uninit();
    return result;
  }

  presenter_.emplace(*device_);
  // These come last, so that a failed set-up leaves no pointer to this object in the context.
  context->opaque = this;
  context->get_format = GetFormatDxva2;
  context->get_buffer2 = Dxva2GetBuffer;
  return 0;
}

int CDxva2::Dxva2Alloc(const AVCodecContext& context, HWND window) {
  if (!module_.Open(GetModuleDirA(GetOwnModuleHandle()) + kVideoDeviceModule)) {
    return Dxva2Fail("Failed to load D3D9 library\n");
  }
  // decltype takes only the function's signature, so nothing here links against the function
  // itself.
  const auto create_system = module_.Find<decltype(Direct3DCreate9)>("Direct3DCreate9");
  if (!create_system) return Dxva2Fail("Failed to locate Direct3DCreate9\n");
  const auto create_manager =
      module_.Find<decltype(DXVA2CreateDirect3DDeviceManager9)>("DXVA2CreateDirect3DDeviceManager9");
  if (!create_manager) return Dxva2Fail("Failed to locate DXVA2CreateDirect3DDeviceManager9\n");

  system_.reset(create_system());
  if (!system_) return Dxva2Fail("Failed to create IDirect3D object\n");
  DebugPrint("Using HWAccel device %d\n", kAdapter);
  device_ = system_->CreateDevice({.adapter = kAdapter,
                                   .window = window,
                                   .behavior = BehaviorFor(system_->HasHardwareTransform(kAdapter)),
                                   .back_buffer_size = {context.coded_width, context.coded_height},
                                   .back_buffer_format = system_->GetDisplayFormat(kAdapter)});
  if (!device_) return Dxva2Fail("Failed to create Direct3D device\n");

  manager_.reset(create_manager());
  if (!manager_) return Dxva2Fail("Failed to create Direct3D device manager\n");
  // The manager has to be bound to the device before it can open a handle, and the decoder service
  // is asked for after both.
  if (!manager_->ResetDevice(*device_)) return Dxva2Fail("Failed to bind Direct3D device to device manager\n");
  if (!manager_->OpenDeviceHandle()) return Dxva2Fail("Failed to open device handle\n");
  service_ = manager_->GetDecoderService();
  return service_ ? 0 : Dxva2Fail("Failed to create IDirectXVideoDecoderService\n");
}

int CDxva2::Dxva2CreateDecoder(const AVCodecContext& context) {
  const auto mode = Dxva2ChooseMode(*service_, context.codec_id);
  if (!mode) return AVERROR(EINVAL);
  // The configurations are queried for exactly this description, and the decoder is created with
  // it. Its size is also the limit that Dxva2GetBuffer holds later frames to.
  description_ = {*mode, {context.coded_width, context.coded_height}, kFormatNv12};
  const auto configuration = Dxva2GetDecoderConfiguration(*service_, context.codec_id, description_);
  if (!configuration) return AVERROR(EINVAL);

  const int count = Dxva2GetSurfaceCount(context);
  // Running out of memory becomes an error code like other failures, so that Dxva2Init still gets
  // to undo the set-up.
  try {
    // The pool comes before the decoder, which is created for a fixed set of surfaces.
    if (!pool_.Create(*service_, Dxva2GetSurfaceSize(context), count)) {
      return Dxva2Fail("Failed to create %d video surfaces\n", count);
    }
    decoder_ = service_->CreateDecoder(description_, *configuration, pool_.GetSurfaces());
  } catch (const std::bad_alloc&) {
    return Dxva2Fail("Unable to allocate surface arrays\n");
  }
  return decoder_ ? 0 : Dxva2Fail("Failed to create DXVA2 video decoder\n");
}

void CDxva2::Dxva2DestroyDecoder() {
  // The decoder was made with the pool's surfaces, so it goes first.
  decoder_.reset();
  pool_.Clear();
}

void CDxva2::Dxva2Uninit() {
  // Goes backwards through the set-up, so that each object is released before the one it was made
  // from.
  presenter_.reset();
  Dxva2DestroyDecoder();
  service_.reset();
  manager_.reset();
  device_.reset();
  system_.reset();
}

// A set-up that was made from a parameter set's size learns only here what else the stream asks for.
AVPixelFormat CDxva2::GetFormatDxva2(AVCodecContext* context, const AVPixelFormat* offered) {
  CDxva2& self = *static_cast<CDxva2*>(context->opaque);
  // Counts the offered formats without the AV_PIX_FMT_NONE that ends the list.
  size_t count = 0;
  while (offered[count] != AV_PIX_FMT_NONE) ++count;
  const uint32_t workarounds = self.description_.mode == DecoderMode::kH264IntelE ? kWorkaroundIntelClearVideo : 0;
  self.pixel_format_ =
      Dxva2CheckProfile(*context) ? self.decoder_->Attach(context, {offered, count}, workarounds) : AV_PIX_FMT_NONE;
  if (self.pixel_format_ == AV_PIX_FMT_NONE) self.misfit_ = Misfit::kFormat;
  // AV_PIX_FMT_NONE tells FFmpeg that none of the offered formats will do.
  return self.pixel_format_;
}

int CDxva2::Dxva2GetBuffer(AVCodecContext* context, AVFrame* frame, int /*flags*/) {
  CDxva2& self = *static_cast<CDxva2*>(context->opaque);
  const Size room = self.description_.size;
  // A frame smaller than the set-up still fits; a larger one or another format is refused.
  if (frame->format == self.pixel_format_ && frame->width <= room.width && frame->height <= room.height) {
    return self.pool_.Lend(context, frame);
  }
  // Doesn't replace kFormat, which a set-up of another size wouldn't cure.
  if (self.misfit_ == Misfit::kNone) self.misfit_ = Misfit::kSize;
  return AVERROR(ENOMEM);
}

int CDxva2::Dxva2Present(const AVFrame& frame, HWND window) {
  VideoSurface* const surface = pool_.GetSurfaceOf(frame);
  // The frame's size goes along because the surface is usually larger, its sides being rounded up
  // for the decoder.
  return surface ? presenter_->Dxva2PresentFrame(*surface, {frame.width, frame.height}, window) : AVERROR(EINVAL);
}

}  // namespace davoravevor
