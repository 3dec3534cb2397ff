/*
 * Drives the display kit through one handle and keeps the initialised size beside it. Starting and
 * freeing a drawing change both under size_lock_, whereas DrawYUV420 calls the kit without that
 * lock.
 */
#include "video/draw.h"

#include "foundation/settings.h"

namespace davoravevor {

CDraw::~CDraw() {
  // A size that isn't empty marks a live drawing, which must be freed while its handle is still
  // open.
  if (IsInitialized()) FreeDraw();
  VISTANE_DWCloseDraw(handle_);
}

int CDraw::InitDraw(uint32_t width, uint32_t height) {
  CAutoLock guard(&size_lock_);
  const int result = VISTANE_DWInitDraw(handle_, width, height, option_, 1);
  if (result == ZOVORURE_OK) size_ = {static_cast<int>(width), static_cast<int>(height)};
  return result;
}

void CDraw::FreeDraw() {
  CAutoLock guard(&size_lock_);
  VISTANE_DWFreeDraw(handle_);
  size_ = {};
}

Size CDraw::GetSize() const {
  CAutoLock guard(&size_lock_);
  return size_;
}

bool CDraw::IsSizeChanged(uint32_t width, uint32_t height) const {
  return GetSize() != Size{static_cast<int>(width), static_cast<int>(height)};
}

int CDraw::DrawYUV420(const YuvView& picture, uint32_t flag, uint64_t stamp) {
  if (g_nWaterEnable) AdjustedWnd();
  return VISTANE_DWDrawYUV420(handle_, picture, flag, stamp);
}

}  // namespace davoravevor
