// Waiting for the end of a transaction without a window: BrennixWaitTransaction and the event
// descriptor of BrennixTransactionFd, over a pseudo-terminal with a libmodbus RTU slave on it, or
// with nobody answering; and what several threads get when they use one id at once.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "brennix/brennix.h"
#include "support/modbus_slave.h"
#include "support/response_window.h"

namespace brennix_test {
namespace {

constexpr int kLongMs = 10000;  // bounds a wait that must end much sooner

// True when `fd` becomes readable within timeoutMs.
bool readable(int fd, int timeoutMs) {
  pollfd watch{fd, POLLIN, 0};
  return poll(&watch, 1, timeoutMs) == 1 && (watch.revents & POLLIN) != 0;
}

const ModbusRequest kReadTen{1, 3, 1, 10};

// A slave answers: the wait returns as the reply is in, the descriptor is readable from then
// until the next transaction starts, and a window hooked as well still gets its message.
class AnsweredWaitTest : public testing::Test {
 protected:
  AnsweredWaitTest() {
    for (int i = 0; i < ModbusSlave::kSize; ++i) {
      slave_.map().tab_registers[i] = static_cast<uint16_t>(500 + i);
    }
  }
  PtyPort port_{1};
  ModbusSlave slave_{port_.masterFd()};
};

TEST_F(AnsweredWaitTest, BlockingWaitEndsWithTheReply) {
  ScopedConnection connection(port_, MB_FRAMING_RTU, 2000, nullptr);
  const int32_t id = connection.id();
  ASSERT_GT(id, 0);
  EXPECT_EQ(BrennixWaitTransaction(id, 0), MB_OK) << "nothing runs yet";
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(PollMODBUS(id, &kReadTen), MB_OK);
    ASSERT_EQ(BrennixWaitTransaction(id, kLongMs), MB_OK);
    std::array<uint16_t, 10> values{};
    ASSERT_EQ(MODBUSResponse(id, nullptr, values.data(), 10), MB_OK);
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], 500 + i);
    EXPECT_EQ(BrennixWaitTransaction(id, 0), MB_OK) << "an ended transaction stays ended";
  }
}

TEST_F(AnsweredWaitTest, DescriptorIsReadableFromTheEndToTheNextStart) {
  ResponseWindow window;
  ScopedConnection connection(port_, MB_FRAMING_RTU, 2000, &window);
  const int32_t id = connection.id();
  ASSERT_GT(id, 0);
  const int fd = BrennixTransactionFd(id);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(BrennixTransactionFd(id), fd) << "one descriptor per connection";
  EXPECT_FALSE(readable(fd, 0)) << "no transaction has ended yet";

  ASSERT_EQ(PollMODBUS(id, &kReadTen), MB_OK);
  ASSERT_TRUE(readable(fd, kLongMs));
  EXPECT_EQ(MODBUSResponse(id, nullptr, nullptr, 0), MB_OK) << "readable only once idle";
  EXPECT_TRUE(window.wait().has_value()) << "the window is told as before";
  EXPECT_TRUE(readable(fd, 0)) << "stays readable until the next start";

  // The next start takes back the earlier end; its own end sets it again.
  ASSERT_EQ(PollMODBUS(id, &kReadTen), MB_OK);
  EXPECT_EQ(MODBUSResponse(id, nullptr, nullptr, 0), MB_ERR_BUSY);
  ASSERT_TRUE(readable(fd, kLongMs));
  EXPECT_EQ(MODBUSResponse(id, nullptr, nullptr, 0), MB_OK);
  // Reading it takes the end as well.
  uint64_t ends = 0;
  EXPECT_EQ(read(fd, &ends, sizeof ends), static_cast<ssize_t>(sizeof ends));
  EXPECT_EQ(ends, 1u);
  EXPECT_FALSE(readable(fd, 0));
  EXPECT_TRUE(window.wait().has_value());
}

// Nobody answers: the wait gives up with 257 while the transaction runs, and the transaction's
// own result is the time-out.
TEST(SilentWaitTest, WaitTimesOutBeforeTheTransactionDoes) {
  PtyPort port(1);
  ScopedConnection connection(port, MB_FRAMING_RTU, 1000, nullptr);
  const int32_t id = connection.id();
  ASSERT_GT(id, 0);
  const int fd = BrennixTransactionFd(id);
  ASSERT_EQ(PollMODBUS(id, &kReadTen), MB_OK);
  EXPECT_EQ(BrennixWaitTransaction(id, 20), MB_ERR_BUSY);
  EXPECT_FALSE(readable(fd, 0));
  EXPECT_EQ(BrennixWaitTransaction(id, -1), MB_OK);
  EXPECT_TRUE(readable(fd, 0));
  EXPECT_EQ(MODBUSResponse(id, nullptr, nullptr, 0), MB_ERR_TIMEOUT);
}

// A descriptor asked for while a transaction runs tells of that transaction's end.
TEST(SilentWaitTest, DescriptorMadeDuringATransactionSeesItsEnd) {
  PtyPort port(1);
  ScopedConnection connection(port, MB_FRAMING_RTU, 200, nullptr);
  const int32_t id = connection.id();
  ASSERT_GT(id, 0);
  ASSERT_EQ(PollMODBUS(id, &kReadTen), MB_OK);
  const int fd = BrennixTransactionFd(id);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(readable(fd, kLongMs));
  EXPECT_EQ(MODBUSResponse(id, nullptr, nullptr, 0), MB_ERR_TIMEOUT);
}

TEST(SilentWaitTest, RefusedStartsLeaveTheDescriptorAlone) {
  PtyPort port(1);
  ScopedConnection connection(port, MB_FRAMING_RTU, 300, nullptr);
  const int32_t id = connection.id();
  const int fd = BrennixTransactionFd(id);
  const ModbusRequest broadcastRead{0, 3, 1, 1};
  EXPECT_EQ(PollMODBUS(id, &broadcastRead), MB_ERR_READ_BROADCAST);
  EXPECT_FALSE(readable(fd, 0));
  EXPECT_EQ(BrennixWaitTransaction(id, 0), MB_OK);
}

TEST(WaitIds, BadIdsAreRefused) {
  for (int32_t id : {-1, 0, 1, 9, 10}) {
    EXPECT_EQ(BrennixWaitTransaction(id, 0), MB_ERR_INVALID_ID) << id;
    EXPECT_EQ(BrennixTransactionFd(id), -1) << id;
  }
}

// A close while other threads wait sends them away with 256 instead of leaving them blocked.
TEST(SilentWaitTest, CloseReleasesTheWaiters) {
  PtyPort port(1);
  const SerialSettings settings = settings9600();
  const int32_t id = ConnectRTU(port.comNumber(), 60000, &settings);
  ASSERT_GT(id, 0);
  ASSERT_EQ(PollMODBUS(id, &kReadTen), MB_OK);
  constexpr int kWaiters = 3;
  std::atomic<int> released{0};
  std::latch waiting(kWaiters);
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    waiters.emplace_back([&] {
      waiting.count_down();
      if (BrennixWaitTransaction(id, -1) == MB_ERR_INVALID_ID) ++released;
    });
  }
  waiting.wait();
  EXPECT_EQ(CloseConnection(id), MB_OK);
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(released.load(), kWaiters);
}

// Several threads start on one id at once: exactly one wins, the others are told 257.
TEST(SilentWaitTest, OneOfSeveralStartingThreadsWins) {
  PtyPort port(1);
  ScopedConnection connection(port, MB_FRAMING_RTU, 300, nullptr);
  const int32_t id = connection.id();
  ASSERT_GT(id, 0);
  constexpr int kThreads = 8;
  for (int round = 0; round < 3; ++round) {
    std::latch go(kThreads);
    std::array<int32_t, kThreads> results{};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        go.arrive_and_wait();
        const uint16_t value = 7;
        const ModbusRequest write{1, 6, 1, 1};
        results[static_cast<size_t>(i)] =
            i % 2 == 0 ? PollMODBUS(id, &kReadTen) : WriteMODBUS(id, &write, &value);
      });
    }
    for (std::thread& thread : threads) thread.join();
    int started = 0;
    for (int32_t result : results) {
      if (result == MB_OK) {
        ++started;
      } else {
        EXPECT_EQ(result, MB_ERR_BUSY);
      }
    }
    EXPECT_EQ(started, 1) << "round " << round;
    EXPECT_EQ(BrennixWaitTransaction(id, -1), MB_OK);
  }
}

}  // namespace
}  // namespace brennix_test
