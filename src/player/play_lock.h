#pragma once

#include <mutex>

#include "platform/thread_annotations.h"

namespace davoravevor {

// A lock that is taken in turns. A play thread that runs late retakes its lock the moment it has let go of it, which
// with a plain mutex would keep a control call waiting for as long as it stays late. Not recursive.
class CAPABILITY("mutex") PlayLock {
 public:
  class SCOPED_CAPABILITY Guard {
   public:
    explicit Guard(PlayLock& lock) ACQUIRE(lock) : held_(lock.held_, std::defer_lock) {
      const std::lock_guard next(lock.next_in_line_);
      held_.lock();
    }
    ~Guard() RELEASE() {}

   private:
    std::unique_lock<std::mutex> held_;
  };

 private:
  std::mutex next_in_line_;
  std::mutex held_;
};

}  // namespace davoravevor
