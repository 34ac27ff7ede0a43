/*
 * Tests AutoResetEvent. A set with no waiter is kept, but only once however often it is repeated,
 * and one wait consumes it. Each set releases one blocked waiter, and a wait of -1 has no time
 * limit.
 */
#include "platform/auto_reset_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(AutoResetEventTest, SignalWaitingBeforeTheWaitIsKeptForOneWait) {
  AutoResetEvent event;
  event.set();
  event.set();  // still one signal
  EXPECT_TRUE(event.wait(0));
  EXPECT_FALSE(event.wait(0));
  EXPECT_FALSE(event.wait(20));
}

TEST(AutoResetEventTest, EachSetReleasesExactlyOneWaiter) {
  AutoResetEvent event;
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      event.wait();
      ++released;
    });
  }
  for (int expected = 1; expected <= 3; ++expected) {
    event.set();
    while (released.load() < expected) std::this_thread::yield();
    // The pause gives any wrongly woken waiter time to raise the count before it is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(released.load(), expected);  // nobody else slipped through
  }
  for (auto& waiter : waiters) waiter.join();
}

TEST(AutoResetEventTest, WaitForeverReturnsOnSet) {
  AutoResetEvent event;
  std::thread setter([&] { event.set(); });
  EXPECT_TRUE(event.wait(-1));
  setter.join();
}

}  // namespace
}  // namespace platform
