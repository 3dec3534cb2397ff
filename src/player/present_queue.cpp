#include "player/present_queue.h"

#include <utility>

namespace davoravevor {

void PresentQueue::Add(Entry entry) {
  const std::lock_guard lock(mutex_);
  if (count_ == kCapacity) {
    // A drawer that a host holds up falls behind. A plain draw gives way first; a picture that the host is owed goes
    // only when nothing else can.
    size_t gone = 0;
    while (gone < count_ - 1 && entries_[(first_ + gone) % kCapacity].hand) ++gone;
    Entry& dropped = entries_[(first_ + gone) % kCapacity];
    Forget(dropped);
    for (size_t i = gone; i > 0; --i) {
      entries_[(first_ + i) % kCapacity] = std::move(entries_[(first_ + i - 1) % kCapacity]);
    }
    entries_[first_] = {};
    first_ = (first_ + 1) % kCapacity;
    --count_;
  }
  entries_[(first_ + count_++) % kCapacity] = std::move(entry);
  if (drawing_ == std::thread::id() && claimed_ == std::thread::id()) claimed_ = std::this_thread::get_id();
}

PresentQueue::Entry PresentQueue::TakeFirst() {
  Entry entry = std::exchange(entries_[first_], {});
  first_ = (first_ + 1) % kCapacity;
  --count_;
  return entry;
}

void PresentQueue::Clear() {
  std::unique_lock lock(mutex_);
  while (count_ > 0) Forget(TakeFirst());
  claimed_ = std::thread::id();
  if (drawing_ == std::this_thread::get_id()) return;
  idle_.wait(lock, [this] { return drawing_ == std::thread::id(); });
}

}  // namespace davoravevor
