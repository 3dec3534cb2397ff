#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "davoravevor/davoravevor.h"
#include "support/stream.h"

namespace davoravevor::test {

// The frames in the recorders' framed stream format.
std::vector<uint8_t> Framed(std::span<const Frame> frames);

// first, first + step, ... up to and including last.
std::vector<int> Range(int first, int last, int step = 1);

// A host with one play handle, which notes all that the player draws.
class Host {
 public:
  // Opens a stream player in this mode, and gives it the stream's attributes.
  Host(const Stream& stream, uint32_t mode, uint32_t queue_bytes = 1 << 20);
  // Opens a file player.
  Host(const Stream& stream, const std::string& path);
  ~Host();

  operator PlayHandle*() const { return handle_; }

  int Input(const Frame& frame) const;
  // Of the stream's frames, those from `first` up to `end`. Each has to be taken.
  void Feed(size_t first = 0, size_t end = SIZE_MAX) const;

  // The numbers of the pictures that were drawn. Of a stream, whose player redraws by itself, repeats are left out.
  std::vector<int> Shown() const;
  std::vector<size_t> ShownHashes() const;
  int OnScreen() const;  // -1 before the first
  [[nodiscard]] bool AwaitPicture(int picture) const;
  [[nodiscard]] bool AwaitEnd(int count = 1) const;

  std::atomic<int> draws = 0;
  std::atomic<std::thread::id> drawn_on;  // the thread of the latest draw
  std::atomic<int> ends = 0;
  std::function<void()> on_end;

 private:
  void Open();

  const Stream& stream_;
  const bool redraws_;
  PlayHandle* handle_ = nullptr;

  mutable std::mutex mutex_;
  std::vector<int> shown_;
  std::vector<size_t> hashes_;
};

// Gives what must not happen the time to happen.
void Linger();

}  // namespace davoravevor::test
