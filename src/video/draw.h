#pragma once

#include <atomic>
#include <cstdint>

#include "kits/display/vistane.h"
#include "platform/mutex_lock.h"

namespace davoravevor {

// A player's draw handle of the display kit. Any thread may make any call, also from inside the kit's callbacks. The
// int results are the kit's: 0, or -1 for a refusal.
class CDraw {
 public:
  CDraw() { VISTANE_DWOpenDraw(&handle_); }
  CDraw(const CDraw&) = delete;
  CDraw& operator=(const CDraw&) = delete;
  ~CDraw();

  // ZOVORURE_DISPLAY_..., for every later InitDraw.
  void SetDisplayOption(uint32_t option) { option_ = option; }

  // 0 on success. A failure changes nothing.
  int InitDraw(uint32_t width, uint32_t height);
  void FreeDraw();
  bool IsInitialized() const { return !GetSize().IsEmpty(); }
  // Of the initialised drawing; 0 by 0 without one.
  Size GetSize() const;
  bool IsSizeChanged(uint32_t width, uint32_t height) const;

  // The picture must have the initialised size.
  int DrawYUV420(const YuvView& picture, uint32_t flag, uint64_t stamp);

  void SetDisplayCB(void* user, VistaneDisplayCB callback) { VISTANE_DWSetDisplayCB(handle_, user, callback); }
  void SetDecCB(void* user, VistaneDecCB callback) { VISTANE_DWSetDecCB(handle_, user, callback); }
  int SetIndex(uint32_t index) { return VISTANE_DWSetIndex(handle_, index); }

  void SetHwnd(HWND window) { VISTANE_DWSetHwnd(handle_, window); }
  void SetHwndEx(HWND window, const ZOVORURE_Rect* area, uint32_t reserved) {
    VISTANE_DWSetHwndEx(handle_, window, area, reserved);
  }
  int SetPlayRect(const ZOVORURE_Rect* area) { return VISTANE_DWSetPlayRect(handle_, area); }
  void AdjustedWnd() { VISTANE_DWAdjustedWnd(handle_); }

  void SetOSDText(uint32_t index, const char* text, uint32_t x, uint32_t y, uint32_t anchor, uint32_t color) {
    VISTANE_DWSetOSDText(handle_, index, text, x, y, anchor, color);
  }
  int ShowStatusText(const char* text, bool highlight) {
    return VISTANE_DWSetOSDText(handle_, 5, text, 20, 10, ZOVORURE_ANCHOR_TOP, highlight ? 0xFFFFFF : 0xFF);
  }

  int SetMirrorMode(uint32_t mode) { return VISTANE_DWSetMirrorMode(handle_, mode); }
  int SetZoom(uint32_t percent, uint32_t x, uint32_t y) { return VISTANE_DWSetZoom(handle_, percent, x, y); }
  int SetOffsetStart(uint32_t on, uint64_t point) { return VISTANE_DWSetOffsetStart(handle_, on, point); }
  int SetOffsetEnd(uint64_t point) { return VISTANE_DWSetOffsetEnd(handle_, point); }
  int SetColorParams(int32_t contrast, int32_t brightness, int32_t saturation, int32_t hue, uint32_t reset) {
    return VISTANE_SetColorParams(handle_, contrast, brightness, saturation, hue, reset);
  }
  int GetColorParams(int32_t* contrast, int32_t* brightness, int32_t* saturation, int32_t* hue) {
    return VISTANE_GetColorParams(handle_, contrast, brightness, saturation, hue);
  }

  int InitDxva2Device(VideoDevice* device) { return VISTANE_InitDxva2Device(handle_, device); }
  int Dxva2RetrieveData(VideoSurface* surface, const Canvas* canvas) {
    return VISTANE_Dxva2RetrieveData(handle_, surface, canvas);
  }

 private:
  VistaneDraw* handle_ = nullptr;
  std::atomic<uint32_t> option_ = ZOVORURE_DISPLAY_DEFAULT;

  mutable CMutexLock size_lock_;  // keeps our size and the kit's the same; never held during a draw
  Size size_ GUARDED_BY(size_lock_);
};

}  // namespace davoravevor
