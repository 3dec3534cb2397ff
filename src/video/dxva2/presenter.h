#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kits/video_device/video_device.h"
#include "platform/mutex_lock.h"
#include "platform/window.h"
#include "video/snapshot.h"

namespace davoravevor {

// Shows decoded surfaces in a window with a text over them, and keeps the last for redraws and snapshots. A picture
// lies unscaled in the corner of the back buffer, so that a snapshot has all of it.
class CPresenter {
 public:
  static constexpr int kDeviceNotReset = static_cast<int>(0x88760869);
  static constexpr int kDeviceLost = -1;

  explicit CPresenter(VideoDevice& device) : device_(device) {}

  // 0, also when the window is hidden and nothing is drawn, or one of the two above.
  int Dxva2PresentFrame(VideoSurface& surface, Size picture, HWND window);
  void Dxva2PresentLast(HWND window);

  // False before the first picture.
  bool Capture(const char* path, ImageWriter write);

  // Shows from the next picture on. The place is in the picture's pixels, and red is the colour's lowest byte.
  void SetText(const char* text, uint32_t x, uint32_t y, uint32_t anchor, uint32_t color);

 private:
  // Empty for a window that isn't visible.
  Size GetVisibleSize(HWND window) REQUIRES(lock_);
  void DrawText(Size picture) REQUIRES(lock_);

  VideoDevice& device_;

  CMutexLock lock_;
  HWND window_id_ GUARDED_BY(lock_) = 0;
  std::optional<HostWindow> window_ GUARDED_BY(lock_);
  VideoSurface* back_buffer_ GUARDED_BY(lock_) = nullptr;  // holds the last picture
  Size picture_size_ GUARDED_BY(lock_);
  std::unique_ptr<VideoFont> font_ GUARDED_BY(lock_);  // sized for the first picture
  struct {
    std::string text;
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t anchor = 0;
    uint32_t color = 0;
  } osd_ GUARDED_BY(lock_);
};

}  // namespace davoravevor
