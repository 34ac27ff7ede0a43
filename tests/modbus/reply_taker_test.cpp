// Who takes a serial reply. A request is sent on the caller's thread and its reply is taken by
// the thread that waits on the notify window; these are the cases where nobody waits there: the
// caller polls MODBUSResponse or blocks in BrennixWaitTransaction instead, or the window is
// replaced or destroyed while the request is out. Each must still end with the reply, long
// before the connection's time-out, and the connection must go on working.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "brennix/brennix.h"
#include "support/response_window.h"

namespace brennix_test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimeoutMs = 10000;  // the connection's; every case must end far sooner
constexpr auto kFarSooner = std::chrono::milliseconds(kTimeoutMs / 2);
constexpr auto kPastThePause = std::chrono::milliseconds(270);
const ModbusRequest kReadOne{1, 3, 1, 1};

class ReplyTakerTest : public testing::Test {
 protected:
  // Starts a read of one register and takes the request off the line; the reply is left to
  // answer().
  void start(int32_t id) {
    ASSERT_EQ(PollMODBUS(id, &kReadOne), MB_OK);
    ASSERT_EQ(port_.read(8, kTimeoutMs).size(), 8U);
  }
  void answer(uint16_t value) {
    port_.write(withCrc({1, 3, 2, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}));
  }
  static void expectValue(int32_t id, uint16_t expected) {
    uint16_t value = 0;
    ASSERT_EQ(MODBUSResponse(id, nullptr, &value, 1), MB_OK);
    EXPECT_EQ(value, expected);
  }

  PtyPort port_{1};
};

TEST_F(ReplyTakerTest, EndsWithTheReplyHoweverTheCallerWaits) {
  struct Case {
    const char* name;
    // Has the reply sent (answer) and waits for the end of the transaction; the window hooked,
    // nobody's waiting on it, may be replaced.
    std::function<void(int32_t id, const std::function<void()>& answer,
                       std::unique_ptr<ResponseWindow>& hooked)>
        wait;
  } const cases[] = {
      {"polling MODBUSResponse",
       [](int32_t id, const std::function<void()>& answer, std::unique_ptr<ResponseWindow>&) {
         answer();
         while (MODBUSResponse(id, nullptr, nullptr, 0) == MB_ERR_BUSY) {
           std::this_thread::sleep_for(std::chrono::milliseconds(5));
         }
       }},
      {"blocking in BrennixWaitTransaction",
       [](int32_t id, const std::function<void()>& answer, std::unique_ptr<ResponseWindow>&) {
         answer();
         EXPECT_EQ(BrennixWaitTransaction(id, kTimeoutMs), MB_OK);
       }},
      {"waiting on another window hooked while the request is out",
       [](int32_t id, const std::function<void()>& answer,
          std::unique_ptr<ResponseWindow>& hooked) {
         auto other = std::make_unique<ResponseWindow>();
         ASSERT_EQ(HookRspNotification(id, other->handle(), kResponseMessage, 0), MB_OK);
         answer();
         EXPECT_TRUE(other->wait(kTimeoutMs).has_value());
         hooked = std::move(other);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedConnection connection(port_, MB_FRAMING_RTU, kTimeoutMs, nullptr);
    const int32_t id = connection.id();
    ASSERT_GT(id, 0);
    auto hooked = std::make_unique<ResponseWindow>();
    ASSERT_EQ(HookRspNotification(id, hooked->handle(), kResponseMessage, 0), MB_OK);
    // Each round past the 250 ms pause, so that the caller sends the request itself.
    for (uint16_t round = 0; round < 2; ++round) {
      std::this_thread::sleep_for(kPastThePause);
      const auto begun = Clock::now();
      start(id);
      c.wait(id, [&] { answer(0x4100 + round); }, hooked);
      EXPECT_LT(Clock::now() - begun, kFarSooner) << "round " << round;
      expectValue(id, 0x4100 + round);
    }
  }
}

// The window is destroyed while the request is out: the transaction still ends by itself
// (the next request is accepted), and the connection carries on.
TEST_F(ReplyTakerTest, EndsWhenTheHookedWindowIsDestroyedMeanwhile) {
  ScopedConnection connection(port_, MB_FRAMING_RTU, kTimeoutMs, nullptr);
  const int32_t id = connection.id();
  ASSERT_GT(id, 0);
  for (uint16_t round = 0; round < 2; ++round) {
    auto window = std::make_unique<ResponseWindow>();
    ASSERT_EQ(HookRspNotification(id, window->handle(), kResponseMessage, 0), MB_OK);
    std::this_thread::sleep_for(kPastThePause);
    start(id);
    window.reset();
    answer(0x4200 + round);
    // PollMODBUS looks at nothing but whether the connection is busy.
    const auto begun = Clock::now();
    int32_t next = MB_ERR_BUSY;
    while (next == MB_ERR_BUSY && Clock::now() - begun < kFarSooner) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      next = PollMODBUS(id, &kReadOne);
    }
    ASSERT_EQ(next, MB_OK) << "round " << round << ": the transaction never ended";
    ASSERT_EQ(port_.read(8, kTimeoutMs).size(), 8U);
    answer(0x4300 + round);
    EXPECT_EQ(BrennixWaitTransaction(id, kTimeoutMs), MB_OK);
    expectValue(id, 0x4300 + round);
  }
}

}  // namespace
}  // namespace brennix_test
