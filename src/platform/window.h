#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/canvas.h"

namespace davoravevor {

// One of the host's windows, reached over a connection of our own. A wrong id, a destroyed window and a missing, lost
// or stalled server only make calls fail; none waits for more than a few seconds. One thread may call at a time.
class HostWindow {
 public:
  explicit HostWindow(uintptr_t id);
  // The last picture is in the window when this returns.
  ~HostWindow();

  // Whether no call will succeed again. An id that names no window yet isn't gone: the host's request to create it
  // may still be on its way.
  bool IsGone();

  // The size that the server last told of, or with `ask` its answer now. Empty without a window.
  Size GetSize(bool ask = false);
  // Asks whether the window and all above it are mapped.
  bool IsVisible();

  // Room for one picture, holding whatever was left there. It is valid until the next call.
  std::optional<Canvas> BeginPaint(Size size);
  // Sends that picture to its place in the window. With `wait` it is there when this returns.
  bool EndPaint(Point origin, bool wait = false);

 private:
  class Impl;
  const std::unique_ptr<Impl> impl_;
};

}  // namespace davoravevor
