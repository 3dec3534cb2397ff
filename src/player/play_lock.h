#pragma once

#include <mutex>

#include "platform/thread_annotations.h"

namespace davoravevor {

// A lock that is taken in turns. A play thread that runs late retakes its lock the moment it has let go of it, which
// with a plain mutex would keep a control call waiting for as long as it stays late. Not recursive.
class CAPABILITY("mutex") PlayLock {
 public:
  // Runs on the thread that lets go of the lock, each time, once it no longer holds it. Set before the lock is used.
  void SetAfterRelease(void (*after)(void*), void* context) {
    after_release_ = after;
    context_ = context;
  }

  class SCOPED_CAPABILITY Guard {
   public:
    explicit Guard(PlayLock& lock) ACQUIRE(lock) : lock_(lock), held_(lock.held_, std::defer_lock) {
      const std::lock_guard next(lock.next_in_line_);
      held_.lock();
    }
    ~Guard() RELEASE() {
      held_.unlock();
      if (lock_.after_release_) lock_.after_release_(lock_.context_);
    }

   private:
    PlayLock& lock_;
    std::unique_lock<std::mutex> held_;
  };

 private:
  std::mutex next_in_line_;
  std::mutex held_;
  void (*after_release_)(void*) = nullptr;
  void* context_ = nullptr;
};

}  // namespace davoravevor
