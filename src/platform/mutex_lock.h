#pragma once

#include <mutex>

#include "platform/thread_annotations.h"

namespace davoravevor {

// The thread that holds this lock may take it again, and must release it as often.
class CAPABILITY("mutex") CMutexLock {
 public:
  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// Holds a lock until its scope ends or Unlock is called. Given no lock, it does nothing.
class SCOPED_CAPABILITY CAutoLock {
 public:
  CAutoLock() = default;
  explicit CAutoLock(CMutexLock* lock) ACQUIRE(lock) NO_THREAD_SAFETY_ANALYSIS : lock_(lock) {
    if (lock_) lock_->Lock();
  }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;
  ~CAutoLock() RELEASE() { Unlock(); }

  void Unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS {
    if (lock_) lock_->Unlock();
    lock_ = nullptr;
  }

 private:
  CMutexLock* lock_ = nullptr;
};

}  // namespace davoravevor
