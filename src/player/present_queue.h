#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "video/video_decode_queue.h"

namespace davoravevor {

// The pictures that play has released to the screen, drawn in order once the play lock is let go of. The host's
// callbacks run in the draw, and so with no lock of the player held: a host may take a lock of its own in them and call
// the player under that lock from another thread. One thread draws at a time; one that finds another drawing leaves its
// pictures to that one, rather than wait for a callback. Otherwise the thread that adds a picture draws it, so that a
// step returns with its picture on screen.
class PresentQueue {
 public:
  struct Entry {
    PictureRef picture;
    bool hand = false;  // the decoded-picture callback gets it before the draw
    uint64_t stamp = 0;
  };

  // Counts a picture whose hand-over is decided, before it is added; so that none decoded later overtakes it.
  void ReserveHand() { ++hands_due_; }
  // True while a picture that was given to the host to be handed over is still on its way.
  bool HasHandsDue() const { return hands_due_ > 0; }

  // Goes with the play lock: the thread that adds comes to Drain as soon as it lets go of that.
  void Add(Entry entry);
  // Draws what waits, unless another thread is drawing or is about to draw what it added. `present` runs for each entry
  // with no lock held.
  template <typename Present>
  void Drain(Present present);
  // Drops what waits and, unless called from inside a draw, waits for a draw on another thread to end.
  void Clear();

 private:
  static constexpr size_t kCapacity = 8;  // more than a turn of play and a few calls of the host can add

  Entry TakeFirst();  // under `mutex_`
  void Forget(const Entry& entry) {
    if (entry.hand) --hands_due_;
  }

  std::atomic<int> hands_due_ = 0;

  std::mutex mutex_;
  std::condition_variable idle_;
  std::array<Entry, kCapacity> entries_;  // under `mutex_`, as are the next four
  size_t first_ = 0;
  size_t count_ = 0;
  std::thread::id drawing_;  // the thread that draws; none while nobody draws
  std::thread::id claimed_;  // the thread that has added while nobody drew, and is on its way to draw
};

template <typename Present>
void PresentQueue::Drain(Present present) {
  std::unique_lock lock(mutex_);
  const std::thread::id self = std::this_thread::get_id();
  if (drawing_ != std::thread::id() || (claimed_ != std::thread::id() && claimed_ != self)) return;
  claimed_ = std::thread::id();
  drawing_ = self;
  while (count_ > 0) {
    const Entry entry = TakeFirst();
    lock.unlock();
    present(entry);
    Forget(entry);
    lock.lock();
  }
  drawing_ = std::thread::id();
  idle_.notify_all();
}

}  // namespace davoravevor
