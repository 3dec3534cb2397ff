/*
 * Starts Xvfb as a child process, reads from its output which display it took, and drives it over
 * an XCB connection. Requests without a reply go through Check and those with one through Require,
 * so each waits for the server and turns an error into an exception. Capture reads a window back
 * and brings the pixels of every supported depth to 8 bits a channel.
 */
#include "support/x_server.h"

#include <sys/wait.h>
#include <xcb/xcb.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

#include "support/wait.h"

namespace davoravevor::test {
namespace {

// Takes ownership of a reply, which XCB allocates with malloc, hence std::free.
template <typename T>
auto Require(T* reply) {
  if (!reply) throw std::runtime_error("the X server didn't answer");
  return std::unique_ptr<T, void (*)(void*)>(reply, std::free);
}

// Waits for the server's verdict, so the request has to come from a "_checked" function. Require
// here only sees to it that the error is freed.
void Check(xcb_connection_t* connection, xcb_void_cookie_t request) {
  if (xcb_generic_error_t* error = xcb_request_check(connection, request)) {
    throw std::runtime_error("X error " + std::to_string(Require(error)->error_code));
  }
}

// "-displayfd 1" lets the server choose a free display and write its number to its standard
// output.
Command ServerCommand(const Command& arguments, int depth) {
  Command command = {"Xvfb", "-displayfd", "1",   "-screen", "0", "1920x1200x" + std::to_string(depth), "-nolisten",
                     "tcp",  "-extension", "GLX", "-noreset"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

const xcb_screen_t& ScreenOf(xcb_connection_t* connection) {
  return *xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
}

// Red, green and blue.
std::array<uint32_t, 3> MasksOf(int depth) {
  if (depth == 16) return {0xF800, 0x07E0, 0x001F};
  if (depth == 30) return {0x3FF00000, 0x000FFC00, 0x000003FF};
  return {0xFF0000, 0x00FF00, 0x0000FF};
}

}  // namespace

bool Rgb::IsNear(const Rgb& other, int tolerance) const {
  return std::abs(red - other.red) <= tolerance && std::abs(green - other.green) <= tolerance &&
         std::abs(blue - other.blue) <= tolerance;
}

std::ostream& operator<<(std::ostream& stream, const Rgb& color) {
  return stream << "rgb(" << color.red << ", " << color.green << ", " << color.blue << ")";
}

Rgb Screenshot::At(int x, int y) const {
  // In a picture 4 pixels wide, (1, 2) starts at (2 * 4 + 1) * 3 = 27. `x` has to be less than the
  // width, or the result comes from a later row.
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  return {rgb.at(at), rgb.at(at + 1), rgb.at(at + 2)};
}

XServer::XServer(const Command& arguments, int depth)
    : process_(ServerCommand(arguments, depth), dir_ / "display", dir_ / "errors") {
  std::string number;
  const bool ready = Eventually([&] {
    if (std::filesystem::exists(dir_ / "display")) number = ReadTextFile(dir_ / "display");
    // The newline shows that the number is whole; without it "1" could be the start of "12".
    return number.ends_with('\n');
  });
  if (!ready) throw std::runtime_error("Xvfb didn't start: " + ReadTextFile(dir_ / "errors"));
  number.pop_back();
  // Must come before xcb_connect, which finds the server through DISPLAY when given no name.
  setenv("DISPLAY", (":" + number).c_str(), 1);

  connection_ = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection_)) throw std::runtime_error("can't connect to Xvfb");
  // Ids are made on the client's side, so one can be known before its window exists.
  next_window_ = xcb_generate_id(connection_);
}

XServer::~XServer() {
  xcb_disconnect(connection_);
  // A stopped process doesn't act on signals such as SIGTERM, so the server runs again before
  // process_ is destroyed.
  Freeze(false);
}

HWND XServer::CreateWindow(int width, int height, int x, int y) {
  const xcb_screen_t& screen = ScreenOf(connection_);
  // X colours have 16 bits a channel: 0x20 * 0x101 is 0x2020. The server answers with the pixel
  // value that fits the screen's depth.
  const auto background =
      Require(xcb_alloc_color_reply(connection_,
                                    xcb_alloc_color(connection_, screen.default_colormap, kBackground.red * 0x101,
                                                    kBackground.green * 0x101, kBackground.blue * 0x101),
                                    nullptr));
  const uint32_t window = std::exchange(next_window_, xcb_generate_id(connection_));
  Check(connection_, xcb_create_window_checked(connection_, screen.root_depth, window, screen.root, x, y, width, height,
                                               0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual, XCB_CW_BACK_PIXEL,
                                               &background->pixel));
  SetVisible(window, true);
  return window;
}

void XServer::Resize(HWND window, int width, int height) {
  const int32_t size[] = {width, height};
  Check(connection_,
        xcb_configure_window_checked(connection_, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size));
}

void XServer::Clear(HWND window) {
  // A width and height of 0 reach to the window's far edges.
  Check(connection_, xcb_clear_area_checked(connection_, false, window, 0, 0, 0, 0));
}

void XServer::SetVisible(HWND window, bool visible) {
  Check(connection_, (visible ? xcb_map_window_checked : xcb_unmap_window_checked)(connection_, window));
}

void XServer::DestroyWindow(HWND window) {
  Check(connection_, xcb_destroy_window_checked(connection_, window));
}

Screenshot XServer::Capture(HWND window) {
  // The size is asked of the server, so it is right after a Resize. X refuses an image of a window
  // that is unmapped or partly off the screen, and Require then throws.
  const auto geometry = Require(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
  Screenshot shot = {geometry->width, geometry->height, {}};
  const auto image = Require(xcb_get_image_reply(
      connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, shot.width, shot.height, ~0u),
      nullptr));

  const uint8_t* const data = xcb_get_image_data(image.get());
  // Taken from the data's length, as rows can be padded.
  const size_t stride = xcb_get_image_data_length(image.get()) / shot.height;
  const size_t pixel_bytes = image->depth == 16 ? 2 : 4;
  const std::array<uint32_t, 3> masks = MasksOf(image->depth);
  shot.rgb.reserve(static_cast<size_t>(shot.width) * shot.height * 3);
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      uint32_t pixel = 0;
      std::memcpy(&pixel, data + y * stride + x * pixel_bytes, pixel_bytes);
      // Value and mask share their position, so no shift is needed: 0x8000 under the mask 0xF800
      // gives 131. The product needs 64 bits for the red of depth 30.
      for (const uint32_t mask : masks) shot.rgb.push_back(uint64_t{pixel & mask} * 255 / mask);
    }
  }
  return shot;
}

void XServer::Freeze(bool frozen) {
  // A pid of 0 would send the signal to the caller's own process group.
  if (process_.pid() == 0) return;
  kill(process_.pid(), frozen ? SIGSTOP : SIGCONT);
  // kill returns before the server has stopped; this waits until it has.
  if (frozen) waitpid(process_.pid(), nullptr, WUNTRACED);
}

void XServer::Kill() {
  process_.Stop(SIGKILL);
}

}  // namespace davoravevor::test
