#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include "kits/display/renderer.h"
#include "kits/display/text_mask.h"
#include "kits/display/vistane.h"
#include "platform/mutex_lock.h"
#include "platform/window.h"

namespace davoravevor {

// What stands behind a draw handle. A draw works from a copy of the settings, so changing them never waits for one.
struct VistaneDraw {
  struct Text {
    std::shared_ptr<const TextMask> mask;
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t anchor = 0;
    uint32_t rgb = 0;
  };

  struct Settings {
    Size picture_size;  // empty while not initialised
    bool visible = true;
    std::optional<Rect> area;
    Look look;
    std::array<Text, ZOVORURE_OSD_COUNT> texts;
    uint32_t index = 0;
    VistaneDisplayCB display_callback = nullptr;
    void* display_user = nullptr;
    VistaneDecCB dec_callback = nullptr;
    void* dec_user = nullptr;
  };

  CMutexLock settings_lock;  // taken after the paint lock
  Settings settings GUARDED_BY(settings_lock);
  YuvBuffer packed GUARDED_BY(settings_lock);  // lent out while the picture callback runs

  CMutexLock paint_lock;
  HWND window_id GUARDED_BY(paint_lock) = 0;
  std::optional<HostWindow> window GUARDED_BY(paint_lock);
  Renderer renderer GUARDED_BY(paint_lock);
  VideoDevice* device GUARDED_BY(paint_lock) = nullptr;

  std::atomic<bool> refit = false;
};

}  // namespace davoravevor
