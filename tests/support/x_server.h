#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "davoravevor/davoravevor.h"
#include "support/files.h"
#include "support/process.h"

struct xcb_connection_t;

namespace davoravevor::test {

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;

  bool operator==(const Rgb&) const = default;
  // Whether no channel differs by more than `tolerance`.
  bool IsNear(const Rgb& other, int tolerance = 8) const;
};

std::ostream& operator<<(std::ostream& stream, const Rgb& color);

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // rows from the top down, as FFmpeg's rgb24

  Rgb At(int x, int y) const;
  bool operator==(const Screenshot&) const = default;
};

// A private X server with a screen of 1920 x 1200, which DISPLAY names from now on. It plays the host: each call has
// been carried out when it returns, and throws when it fails.
class XServer {
 public:
  static constexpr Rgb kBackground = {0x20, 0x40, 0x60};  // of a window in which nothing has been drawn

  // `arguments` go to Xvfb. `depth` is 16, 24 or 30.
  explicit XServer(const Command& arguments = {}, int depth = 24);
  ~XServer();

  // Windows that overlap hide each other's pixels.
  HWND CreateWindow(int width, int height, int x = 0, int y = 0);
  // The id that the next window will get.
  HWND GetNextWindowId() const { return next_window_; }
  // This clears the window, as does Clear.
  void Resize(HWND window, int width, int height);
  void Clear(HWND window);
  void SetVisible(HWND window, bool visible);
  void DestroyWindow(HWND window);
  Screenshot Capture(HWND window);

  // A frozen server keeps its connections and answers nothing.
  void Freeze(bool frozen);
  // Ends the server without warning.
  void Kill();

 private:
  TempDir dir_;
  ChildProcess process_;
  xcb_connection_t* connection_ = nullptr;
  uint32_t next_window_ = 0;
};

}  // namespace davoravevor::test
