/*
 * Implements the draw handle: setters edit one block of settings under its lock, and a draw works
 * from copies of that block. VISTANE_DWDrawYUV420 checks the picture, offers a packed copy to the
 * picture callback, paints under the paint lock and finally reports to the display callback. Until
 * VISTANE_DWInitDraw has set a size, every picture is refused. A handle's window and renderer are
 * used only under the paint lock, which is taken before the settings lock where both are needed.
 */
#include "kits/display/vistane.h"

#include <algorithm>
#include <utility>

#include "kits/display/vistane_draw.h"

namespace davoravevor {
namespace {

using Settings = VistaneDraw::Settings;

constexpr uint32_t kMaxPictureSide = 16384;
constexpr Size kFontSize = {18, 18};

// Runs `change` under the settings lock. With a null handle it never runs, so a result that it
// should deliver needs a starting value.
template <typename Change>
int WithSettings(VistaneDraw* handle, Change change) {
  if (!handle) return ZOVORURE_ERROR;
  CAutoLock guard(&handle->settings_lock);
  change(handle->settings);
  return ZOVORURE_OK;
}

Settings CopySettings(VistaneDraw& draw) {
  CAutoLock guard(&draw.settings_lock);
  return draw.settings;
}

std::optional<Rect> ToArea(const ZOVORURE_Rect* area) {
  // Right and bottom are exclusive: left 10 and right 110 give a width of 100. An empty or
  // reversed rectangle counts as no area.
  if (!area || area->right <= area->left || area->bottom <= area->top) return std::nullopt;
  // The difference of two 32-bit coordinates may not fit in 32 bits, so it is taken in 64 and
  // capped.
  const auto distance = [](int64_t from, int64_t to) {
    return static_cast<int>(std::min<int64_t>(to - from, INT32_MAX));
  };
  return Rect{{area->left, area->top}, {distance(area->left, area->right), distance(area->top, area->bottom)}};
}

// The low half is x and the high half is y, both signed: 0x00000002FFFFFFFF is (-1, 2).
Point ToPoint(uint64_t point) {
  return {static_cast<int32_t>(point), static_cast<int32_t>(point >> 32)};
}

bool IsWhole(const YuvView& picture) {
  // Comparing the strides with the widths also refuses negative strides, because the size is known
  // to be positive by then.
  return picture.y && picture.u && picture.v && !picture.size.IsEmpty() && picture.y_stride >= picture.size.width &&
         picture.uv_stride >= ChromaSizeOf(picture.size).width;
}

// The callback gets the planes as one block without gaps. The caller has to make sure that there
// is a callback.
void OfferPicture(VistaneDraw& draw, const Settings& settings, const YuvView& picture, uint64_t stamp) {
  YuvBuffer packed;
  const auto exchange = [&] {
    CAutoLock guard(&draw.settings_lock);
    std::swap(packed, draw.packed);
  };
  // Swapping the buffer out lets the copy and the callback run without the lock. A second draw at
  // the same time finds another buffer in its place, so the two never write to the same one.
  exchange();
  packed.Copy(picture);
  settings.dec_callback(packed.GetBytes().data(), packed.GetBytes().size(), picture.size.width, picture.size.height,
                        static_cast<uint32_t>(stamp), stamp >> 32, settings.dec_user);
  // Puts the storage back, so that the next picture needn't allocate it again.
  exchange();
}

// The size at which the picture went into the window; empty when it didn't.
Size Paint(VistaneDraw& draw, const Settings& settings, const YuvView& picture) REQUIRES(draw.paint_lock) {
  if (!draw.window) return {};
  // The refit flag is consumed only when the whole window is the area. With an area set, it stays
  // up until a draw needs the window's size.
  const Rect area = settings.area ? *settings.area : Rect{{}, draw.window->GetSize(draw.refit.exchange(false))};
  const std::optional<Canvas> canvas = draw.window->BeginPaint(area.size);
  if (!canvas) return {};

  draw.renderer.Render(picture, settings.look, *canvas);
  for (const VistaneDraw::Text& text : settings.texts) {
    // The mask is null for a slot without text. At a height of 480, a y of 30 gives 450 with the
    // bottom anchor and 30 with any other.
    if (text.mask) text.mask->Paint(*canvas, text.x, TopOfText(text.y, text.anchor, area.size.height), text.rgb);
  }
  // A host that is told of the picture may draw over it, so then it has to be there first.
  return draw.window->EndPaint(area.origin, settings.display_callback != nullptr) ? area.size : Size();
}

}  // namespace

int VISTANE_DWOpenDraw(VistaneDraw** handle) {
  if (!handle) return ZOVORURE_ERROR;
  *handle = new VistaneDraw;
  return ZOVORURE_OK;
}

int VISTANE_DWCloseDraw(VistaneDraw* handle) {
  if (!handle) return ZOVORURE_ERROR;
  // Takes no lock, so no other call on this handle may be running or come later.
  delete handle;
  return ZOVORURE_OK;
}

int VISTANE_DWSetDisplayCB(VistaneDraw* handle, void* user, VistaneDisplayCB callback) {
  // The callback and its user pointer change under one lock, so a draw never pairs a new callback
  // with an old pointer.
  return WithSettings(handle, [&](Settings& settings) {
    settings.display_callback = callback;
    settings.display_user = user;
  });
}

int VISTANE_DWSetDecCB(VistaneDraw* handle, void* user, VistaneDecCB callback) {
  return WithSettings(handle, [&](Settings& settings) {
    settings.dec_callback = callback;
    settings.dec_user = user;
  });
}

int VISTANE_DWSetIndex(VistaneDraw* handle, uint32_t index) {
  return WithSettings(handle, [&](Settings& settings) { settings.index = index; });
}

int VISTANE_DWSetHwnd(VistaneDraw* handle, HWND window) {
  return VISTANE_DWSetHwndEx(handle, window, nullptr, 0);
}

int VISTANE_DWSetHwndEx(VistaneDraw* handle, HWND window, const ZOVORURE_Rect* area, uint32_t /*reserved*/) {
  if (!handle) return ZOVORURE_ERROR;
  CAutoLock guard(&handle->paint_lock);
  // The same window is kept open unless it is gone. Otherwise the old one is closed before the new
  // one is opened, and a null window leaves none.
  if (window != handle->window_id || !handle->window || handle->window->IsGone()) {
    handle->window.reset();
    handle->window_id = window;
    if (window) handle->window.emplace(window);
  }
  // The paint lock is still held here, so no picture is painted into the new window with the old
  // area.
  return VISTANE_DWSetPlayRect(handle, area);
}

int VISTANE_DWSetPlayRect(VistaneDraw* handle, const ZOVORURE_Rect* area) {
  return WithSettings(handle, [&](Settings& settings) { settings.area = ToArea(area); });
}

int VISTANE_DWAdjustedWnd(VistaneDraw* handle) {
  if (!handle) return ZOVORURE_ERROR;
  // Only raises a flag, so this doesn't wait for a draw.
  handle->refit = true;
  return ZOVORURE_OK;
}

int VISTANE_DWInitDraw(VistaneDraw* handle, uint32_t width, uint32_t height, uint32_t option, uint32_t visible) {
  // The upper limit also keeps the casts to int below from changing a value.
  if (std::min(width, height) == 0 || std::max(width, height) > kMaxPictureSide) return ZOVORURE_ERROR;
  return WithSettings(handle, [&](Settings& settings) {
    settings.picture_size = {static_cast<int>(width), static_cast<int>(height)};
    settings.look.smooth = option == ZOVORURE_DISPLAY_SMOOTH;
    settings.visible = visible;
  });
}

int VISTANE_DWFreeDraw(VistaneDraw* handle) {
  // An empty size matches no picture that passes IsWhole, so each later draw fails until the next
  // VISTANE_DWInitDraw.
  return WithSettings(handle, [](Settings& settings) { settings.picture_size = {}; });
}

int VISTANE_DWDrawYUV420(VistaneDraw* handle, const YuvView& picture, uint32_t visible, uint64_t stamp) {
  if (!handle || !IsWhole(picture)) return ZOVORURE_ERROR;
  Settings settings = CopySettings(*handle);
  if (picture.size != settings.picture_size) return ZOVORURE_ERROR;
  // Comes before the visibility check, so hidden pictures reach this callback too.
  if (settings.dec_callback) OfferPicture(*handle, settings, picture, stamp);

  CAutoLock guard(&handle->paint_lock);
  settings = CopySettings(*handle);  // the area belongs to the window, and the callback may have changed anything
  // Copied under the lock, because the window may be exchanged before the display callback is
  // called.
  const HWND window = handle->window_id;
  const Size shown = visible && settings.visible ? Paint(*handle, settings, picture) : Size();
  // Released before the callback, which may itself call VISTANE_DWSetHwnd and need this lock.
  guard.Unlock();

  if (settings.display_callback) {
    settings.display_callback(settings.index, window, shown.width, shown.height, stamp, picture.size.width,
                              picture.size.height, !shown.IsEmpty(), settings.display_user);
  }
  return ZOVORURE_OK;
}

int VISTANE_DWSetOSDText(VistaneDraw* handle, uint32_t index, const char* text, uint32_t x, uint32_t y, uint32_t anchor,
                         uint32_t color) {
  if (index >= ZOVORURE_OSD_COUNT || !text) return ZOVORURE_ERROR;
  // The text is laid out before the lock is taken, so that other calls don't wait for it. An empty
  // text gives a null mask, which clears the slot. Settings copies share the mask, so a draw can
  // finish with one that has just been replaced.
  const auto mask = *text ? std::make_shared<TextMask>(LimitOsdText(text), "sans-serif", kFontSize) : nullptr;
  return WithSettings(handle, [&](Settings& settings) {
    settings.texts[index] = {mask, x, y, anchor, RgbOfColorRef(color)};
  });
}

int VISTANE_DWSetMirrorMode(VistaneDraw* handle, uint32_t mode) {
  return WithSettings(handle, [&](Settings& settings) { settings.look.mirror = mode; });
}

int VISTANE_DWSetZoom(VistaneDraw* handle, uint32_t percent, uint32_t x, uint32_t y) {
  // Limits the point to the view before the cast, so that a large unsigned value can't turn
  // negative.
  const auto inside = [](uint32_t value) { return static_cast<int>(std::min<uint32_t>(value, ZOVORURE_VIEW_SCALE)); };
  return WithSettings(handle, [&](Settings& settings) {
    settings.look.viewport.Zoom(percent, {inside(x), inside(y)});
  });
}

int VISTANE_DWSetOffsetStart(VistaneDraw* handle, uint32_t on, uint64_t point) {
  return WithSettings(handle, [&](Settings& settings) {
    Viewport& viewport = settings.look.viewport;
    on ? viewport.StartPan(ToPoint(point)) : viewport.StopPan();
  });
}

int VISTANE_DWSetOffsetEnd(VistaneDraw* handle, uint64_t point) {
  // Stays false for a null handle, so that case and a missing pan both end in an error.
  bool panning = false;
  WithSettings(handle, [&](Settings& settings) { panning = settings.look.viewport.PanTo(ToPoint(point)); });
  return panning ? ZOVORURE_OK : ZOVORURE_ERROR;
}

int VISTANE_SetColorParams(VistaneDraw* handle, int32_t contrast, int32_t brightness, int32_t saturation, int32_t hue,
                           uint32_t reset) {
  // With `reset` the four values are ignored and the defaults apply.
  const ColorParams color = reset ? ColorParams() : ColorParams{contrast, brightness, saturation, hue}.Clamped();
  return WithSettings(handle, [&](Settings& settings) { settings.look.color = color; });
}

int VISTANE_GetColorParams(VistaneDraw* handle, int32_t* contrast, int32_t* brightness, int32_t* saturation,
                           int32_t* hue) {
  if (!contrast || !brightness || !saturation || !hue) return ZOVORURE_ERROR;
  // One lock covers all four reads, so the values come from the same VISTANE_SetColorParams call.
  return WithSettings(handle, [&](const Settings& settings) {
    *contrast = settings.look.color.contrast;
    *brightness = settings.look.color.brightness;
    *saturation = settings.look.color.saturation;
    *hue = settings.look.color.hue;
  });
}

}  // namespace davoravevor
