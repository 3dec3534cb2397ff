/*
 * Lends a handle a video device and reads surfaces through it, both under the paint lock, so the
 * device can't be exchanged during a read.
 */
#include "kits/display/vistane.h"
#include "kits/display/vistane_draw.h"
#include "kits/video_device/video_device.h"

namespace davoravevor {

int VISTANE_InitDxva2Device(VistaneDraw* handle, VideoDevice* device) {
  if (!handle) return ZOVORURE_ERROR;
  CAutoLock guard(&handle->paint_lock);
  // Only the pointer is kept, so the device must live until another or null replaces it.
  handle->device = device;
  return ZOVORURE_OK;
}

int VISTANE_Dxva2RetrieveData(VistaneDraw* handle, VideoSurface* surface, const Canvas* canvas) {
  if (!handle || !surface || !canvas) return ZOVORURE_ERROR;
  CAutoLock guard(&handle->paint_lock);
  return handle->device && handle->device->ReadPixels(*surface, *canvas) ? ZOVORURE_OK : ZOVORURE_ERROR;
}

}  // namespace davoravevor
