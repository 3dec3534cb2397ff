#include "foundation/thread_base.h"

#include <chrono>
#include <system_error>

#include "foundation/guarded.h"
#include "platform/system.h"

namespace davoravevor {
namespace {

thread_local const CThreadBase* t_current = nullptr;

template <typename Predicate>
bool Wait(std::condition_variable& signal, std::unique_lock<std::mutex>& lock, uint32_t ms, Predicate done) {
  if (ms != kInfinite) return signal.wait_for(lock, std::chrono::milliseconds(ms), done);
  signal.wait(lock, done);
  return true;
}

}  // namespace

CThreadBase::~CThreadBase() {
  if (IsCurrentThread()) {
    t_current = nullptr;  // tells ThreadEntry that the object is gone
    const std::lock_guard control(control_mutex_);
    thread_.detach();
  } else {
    StopThread();
  }
}

bool CThreadBase::StartThread(ThreadProcCallBack proc, void* user) {
  if (IsCurrentThread()) return false;
  const std::lock_guard control(control_mutex_);
  if (thread_.joinable()) return false;
  {
    const std::lock_guard lock(signal_mutex_);
    stopping_ = false;
    finished_ = false;
  }
  try {
    thread_ = std::thread(&CThreadBase::ThreadEntry, this, proc, user);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool CThreadBase::StopThread(uint32_t timeout_ms) {
  if (IsCurrentThread()) {
    RequestStop();
    return false;
  }
  const std::lock_guard control(control_mutex_);
  if (!thread_.joinable()) return false;
  RequestStop();
  if (std::unique_lock lock(signal_mutex_); !Wait(signal_, lock, timeout_ms, [this] { return finished_; })) {
    lock.unlock();
    Log(kLogNotice, "%s %s still runs after %u ms", "CThreadBase::StopThread", name_, timeout_ms);
  }
  thread_.join();
  return true;
}

void CThreadBase::RequestStop() {
  const std::lock_guard lock(signal_mutex_);
  stopping_ = true;
  signal_.notify_all();
}

void CThreadBase::Wake() {
  {
    const std::lock_guard lock(signal_mutex_);
    woken_ = true;
  }
  signal_.notify_all();
}

bool CThreadBase::IsCurrentThread() const {
  return t_current == this;
}

bool CThreadBase::WaitForWork(uint32_t timeout_ms) {
  std::unique_lock lock(signal_mutex_);
  if (timeout_ms != 0) Wait(signal_, lock, timeout_ms, [this] { return woken_ || stopping_; });
  woken_ = false;
  return !stopping_;
}

void CThreadBase::ThreadEntry(ThreadProcCallBack proc, void* user) {
  t_current = this;
  SetCurrentThreadName(name_);
  Barrier([&] { return proc ? proc(user) : Run(); }, 0U);
  if (!t_current) return;

  const std::lock_guard lock(signal_mutex_);
  finished_ = true;
  signal_.notify_all();
}

}  // namespace davoravevor
