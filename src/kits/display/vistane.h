#pragma once

#include <cstdint>

#include "davoravevor/davoravevor.h"
#include "platform/yuv_view.h"

// The display kit: draws YUV 4:2:0 pictures into a window. The "Display" section of the public header says what the
// values mean. Every call gives 0, or -1 for a null handle or a value that it refuses, and any thread may make it
// during a draw. Without a window or a display, drawing succeeds and shows nothing.
namespace davoravevor {

class VideoDevice;
class VideoSurface;
struct VistaneDraw;

// Both run on the thread that draws, with no lock of the kit held. Their setters don't wait for them.
// The values between `index` and `shown` are those of DisplayCallBack; `shown` is 1 when the picture is in the window.
using VistaneDisplayCB = void (*)(uint32_t index, HWND window, uint32_t width, uint32_t height, uint64_t stamp,
                                  uint32_t picture_width, uint32_t picture_height, uint32_t shown, void* user);
using VistaneDecCB = DecCBExCallBack;

int VISTANE_DWOpenDraw(VistaneDraw** handle);
int VISTANE_DWCloseDraw(VistaneDraw* handle);

int VISTANE_DWSetDisplayCB(VistaneDraw* handle, void* user, VistaneDisplayCB callback);
int VISTANE_DWSetDecCB(VistaneDraw* handle, void* user, VistaneDecCB callback);
// The number that the display callback is given first.
int VISTANE_DWSetIndex(VistaneDraw* handle, uint32_t index);

// These two wait for a picture that is on its way, so that the previous window is left alone from then on.
int VISTANE_DWSetHwnd(VistaneDraw* handle, HWND window);
int VISTANE_DWSetHwndEx(VistaneDraw* handle, HWND window, const ZOVORURE_Rect* area, uint32_t reserved);
// A null or empty area is the whole window.
int VISTANE_DWSetPlayRect(VistaneDraw* handle, const ZOVORURE_Rect* area);
// The next draw asks the server for the window's size.
int VISTANE_DWAdjustedWnd(VistaneDraw* handle);

// Prepares for pictures of one size. With `visible` 0 they only go to the callbacks. All settings outlive FreeDraw.
int VISTANE_DWInitDraw(VistaneDraw* handle, uint32_t width, uint32_t height, uint32_t option, uint32_t visible);
int VISTANE_DWFreeDraw(VistaneDraw* handle);
// Refuses a picture of another size. With `visible` 0 this one only goes to the callbacks.
int VISTANE_DWDrawYUV420(VistaneDraw* handle, const YuvView& picture, uint32_t visible, uint64_t stamp);

int VISTANE_DWSetOSDText(VistaneDraw* handle, uint32_t index, const char* text, uint32_t x, uint32_t y, uint32_t anchor,
                         uint32_t color);
int VISTANE_DWSetMirrorMode(VistaneDraw* handle, uint32_t mode);
int VISTANE_DWSetZoom(VistaneDraw* handle, uint32_t percent, uint32_t x, uint32_t y);
int VISTANE_DWSetOffsetStart(VistaneDraw* handle, uint32_t on, uint64_t point);
int VISTANE_DWSetOffsetEnd(VistaneDraw* handle, uint64_t point);
int VISTANE_SetColorParams(VistaneDraw* handle, int32_t contrast, int32_t brightness, int32_t saturation, int32_t hue,
                           uint32_t reset);
int VISTANE_GetColorParams(VistaneDraw* handle, int32_t* contrast, int32_t* brightness, int32_t* saturation,
                           int32_t* hue);

// Names the device whose surfaces are to be read, or with null none. It stays the caller's.
int VISTANE_InitDxva2Device(VistaneDraw* handle, VideoDevice* device);
// Copies the top left corner of one of its surfaces to system memory.
int VISTANE_Dxva2RetrieveData(VistaneDraw* handle, VideoSurface* surface, const Canvas* canvas);

}  // namespace davoravevor
