#include "video/dxva2/surface_pool.h"

namespace davoravevor {

bool CSurfacePool::Create(VideoDecoderService& service, Size size, int count) {
  Clear();
  std::vector<Slot> slots(count);
  for (Slot& slot : slots) {
    slot.surface = service.CreateSurface(size, kFormatNv12);
    if (!slot.surface) return false;
  }
  slots_ = std::move(slots);
  return true;
}

void CSurfacePool::Clear() {
  slots_.clear();
  last_age_ = 0;
}

std::vector<VideoSurface*> CSurfacePool::GetSurfaces() const {
  std::vector<VideoSurface*> surfaces;
  for (const Slot& slot : slots_) surfaces.push_back(slot.surface.get());
  return surfaces;
}

int CSurfacePool::Lend(AVCodecContext* context, AVFrame* frame) {
  Slot* oldest = nullptr;
  for (Slot& slot : slots_) {
    if (!slot.used && (!oldest || slot.age < oldest->age)) oldest = &slot;
  }
  if (!oldest) {
    av_log(context, AV_LOG_ERROR, "No free DXVA2 surface!\n");
    return AVERROR(ENOMEM);
  }

  frame->buf[0] = av_buffer_create(reinterpret_cast<uint8_t*>(oldest->surface.get()), 0, Dxva2ReleaseBuffer, oldest,
                                   AV_BUFFER_FLAG_READONLY);
  if (!frame->buf[0]) return AVERROR(ENOMEM);
  oldest->used = true;
  oldest->age = ++last_age_;
  oldest->surface->Describe(frame);
  return 0;
}

void CSurfacePool::Dxva2ReleaseBuffer(void* slot, uint8_t* /*data*/) {
  static_cast<Slot*>(slot)->used = false;
}

VideoSurface* CSurfacePool::GetSurfaceOf(const AVFrame& frame) const {
  for (const Slot& slot : slots_) {
    if (frame.buf[0] && av_buffer_get_opaque(frame.buf[0]) == &slot) return slot.surface.get();
  }
  return nullptr;
}

}  // namespace davoravevor
