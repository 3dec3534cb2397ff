/*
 * Runs a player through its C interface and keeps a record of what it draws. Open registers a
 * callback that notes picture numbers and hashes under a mutex, while the test reads copies of
 * them or polls until something shows up. The callbacks get `this` as their user pointer and read
 * the caller's stream through a reference, so the stream has to outlive the host.
 */
#include "api/player_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "support/wait.h"

namespace davoravevor::test {

// Sound gets a head of 16 bytes with the stamp at 8, other frames one of 32 bytes with the stamp
// at 16; type and size come first in both. 100 bytes of data thus take 116 or 132.
std::vector<uint8_t> Framed(std::span<const Frame> frames) {
  std::vector<uint8_t> bytes;
  for (const Frame& frame : frames) {
    const bool audio = frame.type == ZOVORURE_FRAME_AUDIO;
    const uint32_t words[] = {audio ? frame.type : frame.type & 0xFFFFFF00, static_cast<uint32_t>(frame.data.size())};
    uint8_t head[32] = {};
    std::memcpy(head, words, sizeof words);
    std::memcpy(head + (audio ? 8 : 16), &frame.stamp, sizeof frame.stamp);
    bytes.insert(bytes.end(), head, head + (audio ? 16 : 32));
    bytes.insert(bytes.end(), frame.data.begin(), frame.data.end());
  }
  return bytes;
}

std::vector<int> Range(int first, int last, int step) {
  std::vector<int> numbers;
  // The sign of the step picks the comparison: Range(3, 0, -1) gives 3, 2, 1, 0. The step must not
  // be 0.
  for (int n = first; step > 0 ? n <= last : n >= last; n += step) numbers.push_back(n);
  return numbers;
}

Host::Host(const Stream& stream, uint32_t mode, uint32_t queue_bytes) : stream_(stream), redraws_(true) {
  EXPECT_EQ(ZOVORURE_OpenPlayHandle(&handle_), 0);
  EXPECT_EQ(ZOVORURE_OpenStream(handle_, 0, 0, queue_bytes, 0), 0);
  EXPECT_EQ(ZOVORURE_SetStreamMode(handle_, mode), 0);
  EXPECT_EQ(ZOVORURE_SetStreamAttr(handle_, &stream.attr, sizeof stream.attr), 0);
  Open();
}

Host::Host(const Stream& stream, const std::string& path) : stream_(stream), redraws_(false) {
  EXPECT_EQ(ZOVORURE_OpenPlayHandle(&handle_), 0);
  EXPECT_EQ(ZOVORURE_OpenFile(handle_, path.c_str(), 0), 0);
  ZOVORURE_SetEndCallBack(handle_, this, [](uint32_t reason, void* user) {
    Host& host = *static_cast<Host*>(user);
    EXPECT_EQ(reason, 0U);
    if (host.on_end) host.on_end();
    // Counted after on_end has returned, so AwaitEnd can't succeed while on_end is still running.
    ++host.ends;
  });
  Open();
}

void Host::Open() {
  const auto note = [](const uint8_t* y, uint32_t, uint32_t width, uint32_t height, uint32_t low, uint32_t high,
                       void* user) {
    Host& host = *static_cast<Host*>(user);
    // The stamp arrives in halves: high 1 and low 5 make 0x100000005.
    const int picture = host.stream_.PictureAt(uint64_t{high} << 32 | low);
    const uint8_t* u = y + width * height;
    const std::lock_guard lock(host.mutex_);
    host.drawn_on = std::this_thread::get_id();
    ++host.draws;
    // A repeat still updates draws and drawn_on, but adds to neither list, which keeps shown_ and
    // hashes_ in step.
    if (host.redraws_ && !host.shown_.empty() && host.shown_.back() == picture) return;
    host.shown_.push_back(picture);
    // The planes lie back to back: at 320x240, u starts at byte 76,800 and v at 96,000.
    host.hashes_.push_back(Picture::FromPlanes(y, width, u, u + width * height / 4, width / 2, width, height).Hash());
  };
  EXPECT_EQ(ZOVORURE_SetDecCBEx(handle_, this, note), 0);
}

Host::~Host() {
  // Closed in the body, while the members that the callbacks use still exist.
  EXPECT_EQ(ZOVORURE_ClosePlayHandle(handle_), 0);
}

int Host::Input(const Frame& frame) const {
  return ZOVORURE_InputFrameData(handle_, frame.data.data(), frame.data.size(), frame.type, frame.stamp);
}

void Host::Feed(size_t first, size_t end) const {
  for (size_t i = first; i < std::min(end, stream_.frames.size()); ++i) EXPECT_EQ(Input(stream_.frames[i]), 0) << i;
}

std::vector<int> Host::Shown() const {
  const std::lock_guard lock(mutex_);
  return shown_;
}

std::vector<size_t> Host::ShownHashes() const {
  const std::lock_guard lock(mutex_);
  return hashes_;
}

int Host::OnScreen() const {
  const std::lock_guard lock(mutex_);
  return shown_.empty() ? -1 : shown_.back();
}

bool Host::AwaitPicture(int picture) const {
  // Searches all that was drawn, not just the latest picture.
  return Eventually([&] { return std::ranges::count(Shown(), picture) > 0; });
}

bool Host::AwaitEnd(int count) const {
  return Eventually([&] { return ends >= count; });
}

void Linger() {
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

}  // namespace davoravevor::test
