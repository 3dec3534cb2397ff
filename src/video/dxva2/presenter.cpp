#include "video/dxva2/presenter.h"

#include <algorithm>
#include <vector>

#include "kits/display/text_mask.h"

namespace davoravevor {
namespace {

constexpr uint32_t kOpaque = 0xFF000000;
constexpr uint32_t kClearColor = kOpaque | 0xFF0000;

FontDescription FontFor(Size picture) {
  return {.face = "Tahoma",
          .height = std::max(1, picture.height / 100) * 6,
          .width = std::max(1, picture.width / 150) * 3,
          .weight = 500};
}

}  // namespace

int CPresenter::Dxva2PresentFrame(VideoSurface& surface, Size picture, HWND window) {
  CAutoLock guard(&lock_);
  const Size client = GetVisibleSize(window);
  if (client.IsEmpty()) return 0;
  if (const DeviceState state = device_.GetState(); state != DeviceState::kReady) {
    return state == DeviceState::kNotReset ? kDeviceNotReset : kDeviceLost;
  }
  if (!font_) font_ = device_.CreateFont(FontFor(picture));

  back_buffer_ = device_.BeginScene(kClearColor);
  if (!back_buffer_) return kDeviceLost;
  picture_size_ = picture;
  device_.Stretch(surface, {picture.width & ~1, picture.height & ~1}, picture);
  DrawText(picture);
  device_.EndScene();
  device_.Present(picture, window, client);
  return 0;
}

void CPresenter::Dxva2PresentLast(HWND window) {
  CAutoLock guard(&lock_);
  const Size client = GetVisibleSize(window);
  if (back_buffer_ && !client.IsEmpty()) device_.Present(picture_size_, window, client);
}

Size CPresenter::GetVisibleSize(HWND window) {
  if (window != window_id_) {
    window_.reset();
    window_id_ = window;
    if (window) window_.emplace(window);
  }
  return window_ && window_->IsVisible() ? window_->GetSize() : Size();
}

void CPresenter::DrawText(Size picture) {
  if (!font_ || osd_.text.empty()) return;
  font_->DrawText(osd_.text, osd_.x, TopOfText(osd_.y, osd_.anchor, picture.height),
                  kOpaque | RgbOfColorRef(osd_.color));
}

bool CPresenter::Capture(const char* path, ImageWriter write) {
  CAutoLock guard(&lock_);
  const Size size = picture_size_;
  std::vector<uint8_t> pixels(size.GetArea() * Canvas::kPixelBytes);
  if (!back_buffer_ || !device_.ReadPixels(*back_buffer_, {pixels.data(), size})) return false;
  guard.Unlock();

  constexpr size_t kBgrBytes = 3;
  for (size_t i = 1; i < size.GetArea(); ++i) {
    std::copy_n(&pixels[i * Canvas::kPixelBytes], kBgrBytes, &pixels[i * kBgrBytes]);
  }
  pixels.resize(size.GetArea() * kBgrBytes);
  return write(path, {pixels, size});
}

void CPresenter::SetText(const char* text, uint32_t x, uint32_t y, uint32_t anchor, uint32_t color) {
  CAutoLock guard(&lock_);
  if (text) osd_ = {std::string(LimitOsdText(text)), x, y, anchor, color};
}

}  // namespace davoravevor
