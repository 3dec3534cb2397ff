#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "foundation/thread_base.h"
#include "platform/mutex_lock.h"
#include "support/wait.h"

namespace davoravevor::test {
namespace {

using namespace std::chrono_literals;

struct Worker {
  template <typename Body>
  bool Start(Body) {
    return thread.StartThread([](void* self) { return Body()(*static_cast<Worker*>(self)), 0U; }, this);
  }

  std::atomic<int> count = 0;
  CThreadBase thread;
};

constexpr auto kCountWakeUps = [](Worker& w) {
  while (w.thread.WaitForWork()) ++w.count;
};

TEST(AutoLock, NestsAndReleasesExactlyOnce) {
  CMutexLock lock;
  std::future<void> other;
  {
    CAutoLock outer(&lock);
    [&] {
      CAutoLock inner(&lock);
      inner.Unlock();
    }();
    other = std::async(std::launch::async, [&] { CAutoLock guard(&lock); });
    EXPECT_EQ(other.wait_for(20ms), std::future_status::timeout);
  }
  other.get();
}

TEST(Thread, SleepsUntilWokenAndRestartsAfterAStop) {
  Worker worker;
  EXPECT_FALSE(worker.thread.StopThread());
  for (int round = 1; round <= 2; ++round) {
    ASSERT_TRUE(worker.Start(kCountWakeUps));
    EXPECT_FALSE(worker.Start(kCountWakeUps));
    worker.thread.Wake();
    EXPECT_TRUE(Eventually([&] { return worker.count == round; }));
    EXPECT_TRUE(worker.thread.StopThread());
  }
  EXPECT_TRUE(worker.Start(kCountWakeUps));  // left for the destructor to stop
}

TEST(Thread, StopOutwaitsItsTimeOut) {
  Worker worker;
  worker.Start([](Worker& w) {
    w.thread.WaitForWork();
    std::this_thread::sleep_for(50ms);
    w.count = 1;
  });
  EXPECT_TRUE(worker.thread.StopThread(1));
  EXPECT_EQ(worker.count, 1);
}

TEST(Thread, StoppedFromInsideIsCollectedLater) {
  Worker worker;
  worker.Start([](Worker& w) { w.count = !w.thread.StopThread() && !w.thread.WaitForWork(); });
  EXPECT_TRUE(Eventually([&] { return worker.count == 1; }));
  EXPECT_TRUE(worker.thread.StopThread());
}

TEST(Thread, SurvivesABodyThatThrowsOrIsMissing) {
  Worker worker;
  worker.Start([](Worker&) { throw std::runtime_error("failed"); });
  EXPECT_TRUE(worker.thread.StopThread());
  EXPECT_TRUE(worker.thread.StartThread(nullptr, nullptr));
  EXPECT_TRUE(worker.thread.StopThread());
}

}  // namespace
}  // namespace davoravevor::test
