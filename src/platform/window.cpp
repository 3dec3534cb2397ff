/*
 * Paints pictures into another client's X11 window. BeginPaint takes in the server's events and
 * hands out a canvas in mapped memory; EndPaint converts it in place to the window's pixel layout
 * and sends it, through shared memory if the server has attached it and in strips over the socket
 * otherwise. Update comes before painting and queries: it handles events and, until the window's
 * layout is known, tries to adopt the window. A fence follows each picture, so that a later
 * catch-up shows when the memory may be written again.
 */
#include "platform/window.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#include "platform/x_connection.h"

namespace davoravevor {
namespace {

constexpr int kMaxSide = 16384;
// Both limits apply: a picture 16384 pixels wide can be 4096 high at most.
constexpr size_t kMaxPixels = 8192 * 8192;
// Without shared memory a picture travels in strips of this size, or in single rows: what a socket takes at once.
constexpr size_t kStripBytes = 16000;

struct Free {
  void operator()(void* block) const { std::free(block); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

// How a window wants its pixels.
struct PixelLayout {
  uint8_t depth = 0;
  int pixel_bytes = 0;
  int row_alignment = 0;
  std::array<uint32_t, 3> masks = {};  // blue, green, red

  bool IsLikeCanvas() const { return pixel_bytes == 4 && masks == std::array<uint32_t, 3>{0xFF, 0xFF00, 0xFF0000}; }
  // Rows are padded as the server expects: 5 pixels of 2 bytes take 10 bytes, or 12 with an
  // alignment of 4.
  size_t GetStride(int width) const {
    return (width * pixel_bytes + row_alignment - 1) / row_alignment * row_alignment;
  }
};

// Nothing for the visuals that we can't paint: those with a palette, and those of a big-endian server.
std::optional<PixelLayout> FindLayout(const xcb_setup_t* setup, xcb_visualid_t id) {
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return std::nullopt;
  const std::span formats(xcb_setup_pixmap_formats(setup), xcb_setup_pixmap_formats_length(setup));
  for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
    for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem; xcb_depth_next(&depth)) {
      for (const auto& visual : std::span(xcb_depth_visuals(depth.data), xcb_depth_visuals_length(depth.data))) {
        if (visual.visual_id != id || visual._class < XCB_VISUAL_CLASS_TRUE_COLOR) continue;
        for (const xcb_format_t& format : formats) {
          // A depth doesn't tell the size of a pixel. Depth 24, for example, commonly takes 32
          // bits, so the size comes from the server's format list.
          if (format.depth != depth.data->depth || format.bits_per_pixel < 16) continue;
          return PixelLayout{format.depth,
                             format.bits_per_pixel / 8,
                             format.scanline_pad / 8,
                             {visual.blue_mask, visual.green_mask, visual.red_mask}};
        }
      }
    }
  }
  return std::nullopt;
}

// Rewrites a canvas in another layout. No layout takes more room, so this works in place.
void Repack(const Canvas& canvas, const PixelLayout& layout) {
  // Bits that belong to no colour are set, which makes a visual with an alpha channel opaque.
  const uint32_t opaque = ~(layout.masks[0] | layout.masks[1] | layout.masks[2]);
  for (int y = 0; y < canvas.size.height; ++y) {
    const uint8_t* from = canvas.GetRow(y);
    uint8_t* to = canvas.pixels + y * layout.GetStride(canvas.size.width);
    for (int x = 0; x < canvas.size.width; ++x, from += Canvas::kPixelBytes, to += layout.pixel_bytes) {
      uint32_t pixel = opaque;
      for (int channel = 0; channel < 3; ++channel) {
        const uint32_t mask = layout.masks[channel];
        // Repeats the byte over 32 bits and shifts it so that its top bit meets the mask's. With
        // the mask 0x07E0, 0x80 becomes 0x80808080 >> 21 = 0x404, of which 0x400 stays: 32 of 63.
        // The remainder keeps the shift below 32 for an empty mask.
        pixel |= (from[channel] * 0x01010101u >> (std::countl_zero(mask) % 32)) & mask;
      }
      std::memcpy(to, &pixel, layout.pixel_bytes);
    }
  }
}

}  // namespace

class HostWindow::Impl {
 public:
  // An id too large for XCB's 32 bits changes in window_, and the window counts as gone from the
  // start. This needs window_ to be declared before gone_.
  explicit Impl(uintptr_t id) : window_(id), gone_(id != window_) {}

  ~Impl() {
    // The server may still be reading the last picture, so this comes before the memory is
    // unmapped.
    if (server_.get()) server_.CatchUp();
    Unmap();
  }

  bool IsGone() {
    // Before adoption only the flags answer; Update would go looking for the window.
    if (layout_) Update();
    return gone_ || server_.IsLost();
  }

  Size GetSize(bool ask) { return Update() && (!ask || Ask()) ? size_ : Size(); }

  bool IsVisible() { return Update() && Ask() && visible_; }

  std::optional<Canvas> BeginPaint(Size size) {
    if (size.IsEmpty() || std::max(size.width, size.height) > kMaxSide || size.GetArea() > kMaxPixels) {
      return std::nullopt;
    }
    // Catching up also means that the server has read the previous picture.
    if (!Update() || !Reserve(size.GetArea() * Canvas::kPixelBytes)) return std::nullopt;
    return canvas_ = {memory_.data(), size};
  }

  // Needs a successful BeginPaint before it, which sets canvas_ and makes sure that layout_ is
  // known.
  bool EndPaint(Point origin, bool wait) {
    // X requests carry positions as 16-bit numbers, so a larger origin would wrap around.
    if (!std::in_range<int16_t>(origin.x) || !std::in_range<int16_t>(origin.y)) return false;
    if (!layout_->IsLikeCanvas()) Repack(canvas_, *layout_);

    const PipeSignalGuard guard;
    const auto [width, height] = canvas_.size;
    if (attached_) {
      // No completion event is requested, since the fence below does that job.
      xcb_shm_put_image(server_.get(), window_, context_, width, height, 0, 0, width, height, origin.x, origin.y,
                        layout_->depth, XCB_IMAGE_FORMAT_Z_PIXMAP, false, segment_, 0);
    } else if (!SendStrips(origin)) {
      return false;
    }
    server_.SendFence();
    return wait ? Update() : !server_.IsLost();
  }

 private:
  // Takes in what the server has said. True when the window can be painted.
  bool Update() {
    if (gone_ || !server_.CatchUp()) return false;
    while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(server_.get())}) Handle(*event);
    return !gone_ && !server_.IsLost() && (layout_ || Adopt());
  }

  void Handle(const xcb_generic_event_t& event) {
    // Events that clients forge with SendEvent have the top bit set and match neither type.
    if (event.response_type == XCB_CONFIGURE_NOTIFY) {
      const auto& change = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
      size_ = {change.width, change.height};
    } else if (event.response_type == XCB_DESTROY_NOTIFY) {
      gone_ = true;  // for good, since the id may be given to somebody else's window
    } else if (event.response_type == 0 && event.full_sequence == attach_request_) {
      attached_ = may_share_ = false;
    }
  }

  bool Adopt() {
    const PipeSignalGuard guard;
    xcb_connection_t* const connection = server_.get();
    // Brings both the size changes and the destruction that Handle looks for. It is selected
    // before the size is asked, so that no change falls in between.
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Checked, so that the error for a wrong id can be dropped.
    const auto select = xcb_change_window_attributes_checked(connection, window_, XCB_CW_EVENT_MASK, &events);
    if (!Ask()) {
      xcb_discard_reply(connection, select.sequence);
      return false;
    }
    if (Reply<xcb_generic_error_t>(xcb_request_check(connection, select)) || server_.IsLost()) return false;

    layout_ = FindLayout(xcb_get_setup(connection), visual_);
    // A window keeps its visual for life, so one that can't be painted is given up. The failures
    // above leave gone_ alone, and the next Update tries again.
    gone_ = !layout_;
    if (gone_) return false;
    context_ = xcb_generate_id(connection);
    segment_ = xcb_generate_id(connection);
    xcb_create_gc(connection, context_, window_, 0, nullptr);
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    // The segment is passed as a file descriptor, which only a local socket can carry.
    may_share_ = shm && shm->present && server_.IsLocal();
    return true;
  }

  // One round trip.
  bool Ask() {
    const PipeSignalGuard guard;
    xcb_connection_t* const connection = server_.get();
    // Both requests go out before either answer is awaited, which keeps this to a single round
    // trip.
    const auto geometry_request = xcb_get_geometry(connection, window_);
    const auto attributes_request = xcb_get_window_attributes(connection, window_);
    server_.SendFence();
    if (!server_.CatchUp()) {
      // Replies that nobody collects would pile up in XCB.
      xcb_discard_reply(connection, geometry_request.sequence);
      xcb_discard_reply(connection, attributes_request.sequence);
      return false;
    }
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, geometry_request, nullptr));
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, attributes_request, nullptr));
    if (!geometry || !attributes) return false;
    size_ = {geometry->width, geometry->height};
    visual_ = attributes->visual;
    visible_ = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    return true;
  }

  // The memory follows the window's size only loosely, so that dragging a border doesn't replace it at every step.
  bool Reserve(size_t bytes) {
    // A request for 1000 bytes reserves 1250, which then serves requests from 313 to 1250 bytes.
    if (bytes <= memory_.size() && bytes > memory_.size() / 4) return true;
    const PipeSignalGuard guard;
    // The id is used again for the next segment, so the old one has to be detached first.
    if (std::exchange(attached_, false)) xcb_shm_detach(server_.get(), segment_);
    Unmap();
    bytes += bytes / 4;

    const int file = may_share_ ? memfd_create("davoravevor", MFD_CLOEXEC) : -1;
    if (file >= 0 && ftruncate(file, bytes) == 0 && Map(bytes, MAP_SHARED, file)) {
      // The server gets read-only access. The sequence number lets Handle recognise an error from
      // this request.
      attach_request_ = xcb_shm_attach_fd(server_.get(), segment_, file, true).sequence;  // XCB closes the file
      attached_ = true;                                                                   // unless an error comes
      server_.SendFence();
      // Brings in a refusal before the first picture relies on the segment.
      return Update();
    }
    if (file >= 0) close(file);
    // Private memory leaves attached_ false, so EndPaint sends strips.
    return Map(bytes, MAP_PRIVATE | MAP_ANONYMOUS, -1);
  }

  bool Map(size_t bytes, int flags, int file) {
    void* const address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, file, 0);
    // On failure memory_ stays empty after Unmap, and the next Reserve starts over.
    if (address != MAP_FAILED) memory_ = {static_cast<uint8_t*>(address), bytes};
    return address != MAP_FAILED;
  }

  void Unmap() {
    if (!memory_.empty()) munmap(memory_.data(), memory_.size());
    memory_ = {};
  }

  bool SendStrips(Point origin) {
    const size_t stride = layout_->GetStride(canvas_.size.width);
    // At 4 bytes a pixel, a width of 1920 has a stride of 7680 and gives strips of 2 rows. A width
    // of 5000 would give 0, hence the minimum of one row.
    const int strip_rows = std::max<int>(1, kStripBytes / stride);
    // Rows whose position no longer fits in 16 bits are left out.
    for (int y = 0; y < canvas_.size.height && std::in_range<int16_t>(origin.y + y); y += strip_rows) {
      if (!server_.WaitForRoom()) return false;
      const int rows = std::min(strip_rows, canvas_.size.height - y);
      xcb_put_image(server_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, window_, context_, canvas_.size.width, rows, origin.x,
                    origin.y + y, 0, layout_->depth, rows * stride, canvas_.pixels + y * stride);
      xcb_flush(server_.get());
    }
    return server_.WaitForRoom();
  }

  XConnection server_;
  const xcb_window_t window_;
  bool gone_;

  // What the server has told of the window.
  Size size_;
  xcb_visualid_t visual_ = 0;
  bool visible_ = false;
  std::optional<PixelLayout> layout_;  // known once the window has been found
  xcb_gcontext_t context_ = 0;

  std::span<uint8_t> memory_;
  // Points into memory_, so it is stale once Reserve has replaced the mapping.
  Canvas canvas_;
  bool may_share_ = false;
  bool attached_ = false;  // the server reads memory_ as segment_
  xcb_shm_seg_t segment_ = 0;
  std::optional<unsigned> attach_request_;
};

HostWindow::HostWindow(uintptr_t id) : impl_(std::make_unique<Impl>(id)) {}

HostWindow::~HostWindow() = default;

bool HostWindow::IsGone() {
  return impl_->IsGone();
}

Size HostWindow::GetSize(bool ask) {
  return impl_->GetSize(ask);
}

bool HostWindow::IsVisible() {
  return impl_->IsVisible();
}

std::optional<Canvas> HostWindow::BeginPaint(Size size) {
  return impl_->BeginPaint(size);
}

bool HostWindow::EndPaint(Point origin, bool wait) {
  return impl_->EndPaint(origin, wait);
}

}  // namespace davoravevor
