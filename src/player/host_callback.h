#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/mutex_lock.h"

namespace davoravevor {

// Marks the calling thread as being inside a host callback of one handle. Such a thread holds locks of that handle, or
// is awaited by those who do, so a call that it makes on the handle must not wait for anything.
class CallbackScope {
 public:
  explicit CallbackScope(const void* handle) : handle_(handle), outer_(innermost_) { innermost_ = this; }
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;
  ~CallbackScope() { innermost_ = outer_; }

  static bool IsInside(const void* handle) {
    for (const CallbackScope* scope = innermost_; scope; scope = scope->outer_) {
      if (scope->handle_ == handle) return true;
    }
    return false;
  }

 private:
  static inline thread_local const CallbackScope* innermost_ = nullptr;

  const void* const handle_;
  const CallbackScope* const outer_;
};

// A callback of the host, with the user pointer that goes last in its arguments.
template <typename Function>
class HostCallback {
 public:
  // With `wait`, the old callback is no longer running on another thread when this returns.
  void Set(void* user, Function function, bool wait) {
    {
      CAutoLock guard(&target_lock_);
      target_ = {function, user};
    }
    CAutoLock running(wait ? &running_lock_ : nullptr);
  }

  bool IsSet() const { return GetTarget().function != nullptr; }

  template <typename... Args>
  void operator()(Args... args) {
    CAutoLock running(&running_lock_);
    if (const Target target = GetTarget(); target.function) target.function(args..., target.user);
  }

 private:
  struct Target {
    Function function = nullptr;
    void* user = nullptr;
  };

  Target GetTarget() const {
    CAutoLock guard(&target_lock_);
    return target_;
  }

  CMutexLock running_lock_;
  mutable CMutexLock target_lock_;
  Target target_ GUARDED_BY(target_lock_);
};

// What a host callback has taken of late, on average, in ticks. A call counts for no more than the one before it took,
// so that one slow call alone (a page fault, a window being dragged, a thread that the system put aside) changes
// nothing: only a host that is slow again and again makes play leave pictures out. One thread adds at a time.
class CallbackCost {
 public:
  void Add(uint32_t ms) {
    const uint32_t counted = std::min(ms, last_ms_.exchange(ms));
    average_ms_ = (3 * average_ms_ + counted) / 4;
  }
  uint32_t Ms() const { return average_ms_; }

 private:
  std::atomic<uint32_t> last_ms_ = 0;
  std::atomic<uint32_t> average_ms_ = 0;
};

}  // namespace davoravevor
