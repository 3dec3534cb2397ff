#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace davoravevor {

using ThreadProcCallBack = uint32_t (*)(void* user);

inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

// One worker thread with a stop signal. A body does its work and then sleeps in WaitForWork, which ends when somebody
// calls Wake, the time is up or the thread is to stop:
//
//   do { due_in_ms = Step(); } while (thread.WaitForWork(due_in_ms));
class CThreadBase {
 public:
  explicit CThreadBase(const char* name = "zov-worker") : name_(name) {}
  virtual ~CThreadBase();

  // Runs `proc`, or Run when that is null. False when a thread is already held or none can be made.
  bool StartThread(ThreadProcCallBack proc, void* user);

  // Signals the stop and waits for the body to return, however long that takes; a wait longer than `timeout_ms` is
  // logged. True when a thread was held and is now gone. On the thread itself it only signals and returns false, and
  // a later stop or the destructor collects the thread.
  bool StopThread(uint32_t timeout_ms = kInfinite);

  // Signals the stop without waiting.
  void RequestStop();

  // Ends the current or the next WaitForWork.
  void Wake();

  bool IsCurrentThread() const;
  bool IsStopping() const { return stopping_; }

  // For the body. False when it is to stop.
  bool WaitForWork(uint32_t timeout_ms = kInfinite);

 protected:
  virtual uint32_t Run() { return 0; }

 private:
  void ThreadEntry(ThreadProcCallBack proc, void* user);

  const char* const name_;

  std::mutex control_mutex_;  // one start or stop at a time
  std::thread thread_;

  std::mutex signal_mutex_;
  std::condition_variable signal_;
  std::atomic<bool> stopping_ = false;  // written under signal_mutex_
  bool woken_ = false;
  bool finished_ = false;
};

}  // namespace davoravevor
