/*
 * Tests NamedLock, a lock shared by name across processes and threads. wait takes it and signal
 * gives it back, and the lock is an owner-only file under <runtime>/locks. Children from runChild
 * report through StepPipe, whose receive returns '.' for a send and '\0' on timeout. hammer
 * detects two holders at once through lost increments.
 */
#include "platform/named_lock.h"

#include "test_support.h"

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <vector>

namespace platform {
namespace {

using testing::PrivateRuntime;
using testing::runChild;
using testing::StepPipe;
using testing::waitChild;

constexpr int kPatientMs = 10000;

using NamedLockTest = PrivateRuntime;

TEST_F(NamedLockTest, SecondProcessWaitsUntilTheHolderSignals) {
  auto lock = NamedLock::open("OCXMsgLock");
  ASSERT_NE(lock, nullptr);
  lock->wait();
  StepPipe acquired;
  const pid_t child = runChild([&] {
    auto own = NamedLock::open("OCXMsgLock");
    if (!own) return 1;
    own->wait();
    acquired.send();
    own->signal();
    return 0;
  });
  // 300 ms without a message shows the child is still blocked in wait.
  EXPECT_EQ(acquired.receive(300), '\0');  // still held by the parent
  lock->signal();
  EXPECT_EQ(acquired.receive(kPatientMs), '.');
  EXPECT_EQ(waitChild(child), 0);
}

TEST_F(NamedLockTest, KilledHolderReleasesTheLock) {
  StepPipe holding;
  const pid_t child = runChild([&] {
    auto own = NamedLock::open("OCXMsgLock");
    if (!own) return 1;
    own->wait();
    holding.send();
    // Holds the lock until the kill.
    pause();
    return 0;
  });
  ASSERT_EQ(holding.receive(kPatientMs), '.');
  kill(child, SIGKILL);
  ASSERT_EQ(waitChild(child), -SIGKILL);
  auto lock = NamedLock::open("OCXMsgLock");
  ASSERT_NE(lock, nullptr);
  lock->wait();  // returns: the dead holder does not keep it
  lock->signal();
}

TEST_F(NamedLockTest, DifferentNamesDoNotExcludeEachOther) {
  auto first = NamedLock::open("First");
  auto second = NamedLock::open("Second");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  NamedLockGuard holdFirst(*first);
  NamedLockGuard holdSecond(*second);  // would hang if the names shared a lock
}

// Threads increment a counter in two non-atomic steps under the lock; lost updates mean the
// lock let two in at once.
void hammer(const std::function<NamedLock&(int)>& lockOf, int threads) {
  constexpr int kRounds = 2000;
  // Volatile keeps the read and write separate accesses, so a second holder between them would
  // lose an update.
  volatile int counter = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        NamedLockGuard guard(lockOf(t));
        const int seen = counter;
        // The yield widens the gap between reading and writing the counter.
        std::this_thread::yield();
        counter = seen + 1;
      }
    });
  }
  for (auto& worker : workers) worker.join();
  // 3 threads × 2000 rounds must give 6000.
  EXPECT_EQ(counter, threads * kRounds);
}

TEST_F(NamedLockTest, ThreadsWithTheirOwnLockObjectsExcludeEachOther) {
  std::vector<std::unique_ptr<NamedLock>> locks;
  for (int t = 0; t < 3; ++t) {
    // Three separate objects for the same name "Shared".
    locks.push_back(NamedLock::open("Shared"));
    ASSERT_NE(locks.back(), nullptr);
  }
  hammer([&](int t) -> NamedLock& { return *locks[t]; }, 3);
}

TEST_F(NamedLockTest, ThreadsSharingOneLockObjectExcludeEachOther) {
  auto lock = NamedLock::open("Shared");
  ASSERT_NE(lock, nullptr);
  hammer([&](int) -> NamedLock& { return *lock; }, 3);
}

TEST_F(NamedLockTest, AnotherThreadMayGiveTheLockBack) {
  auto lock = NamedLock::open("Handover");
  ASSERT_NE(lock, nullptr);
  lock->wait();
  // The lock taken on this thread is given back by another.
  std::thread([&] { lock->signal(); }).join();
  lock->wait();  // free again
  lock->signal();
  lock->signal();  // signalling a free lock changes nothing
  lock->wait();
  lock->signal();
}

TEST_F(NamedLockTest, LockFileIsOwnerOnlyAndNamesAreChecked) {
  auto lock = NamedLock::open("OCXMsgLock");
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(testing::modeOf(runtime_ + "/locks"), 0700);
  EXPECT_EQ(testing::modeOf(runtime_ + "/locks/OCXMsgLock"), 0600);
  // Empty names, names with '/', ".." and names starting with '.' are refused with null.
  for (const char* name : {"", "a/b", "..", ".hidden"}) EXPECT_EQ(NamedLock::open(name), nullptr);
}

}  // namespace
}  // namespace platform
