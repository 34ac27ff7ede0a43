// MBAPWndProc, the procedure of a Modbus TCP connection's socket window, given messages from
// outside: the reply timer ends a waiting transaction, a socket event takes what has arrived,
// closing the window ends the connection as a peer's close does, and anything else (or another
// window) changes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "core/shared_table.h"
#include "platform/shared_memory.h"
#include "support/raw_tcp_peer.h"
#include "support/tcp_client.h"

namespace tcp_test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kTimeoutMs = 20000;  // the time-out never runs out in these tests
constexpr uint32_t kCloseWindow = platform::WM_USER + 1;
constexpr uint32_t kSocketEvent = platform::WM_USER + 2;
constexpr uint32_t kReplyTimer = 1;
const ModbusRequest kReadOne{1, 3, 1, 1};

class SocketWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    client_ = std::make_unique<TcpClient>(peer_.port(), MB_FRAMING_RTU, kTimeoutMs);
    ASSERT_GT(client_->id(), 0);
    ASSERT_TRUE(peer_.accept());
    bool created = false;
    table_ = platform::SharedMemory::openOrCreate(brennix::kTableName,
                                                  sizeof(brennix::SharedTable), created);
    ASSERT_TRUE(table_);
  }

  BrennixWindow socketWindow() const {
    const auto& table = *static_cast<const brennix::SharedTable*>(table_->data());
    return table.records[client_->id() - 1].socketWindow.load();
  }

  RawTcpPeer peer_;
  std::unique_ptr<TcpClient> client_;
  std::unique_ptr<platform::SharedMemory> table_;
};

TEST_F(SocketWindowTest, TheReplyTimerEndsAWaitingTransactionAndTheNextOneRuns) {
  const BrennixWindow window = socketWindow();
  ASSERT_NE(window, 0U);
  const auto start = Clock::now();
  ASSERT_EQ(PollMODBUS(client_->id(), &kReadOne), MB_OK);
  ASSERT_FALSE(peer_.readFrame().empty());
  EXPECT_EQ(MBAPWndProc(window, platform::WM_TIMER, kReplyTimer, 0), MB_OK);
  const Outcome timedOut = client_->finish(MB_OK, 1);
  ASSERT_TRUE(timedOut.notified);
  EXPECT_EQ(timedOut.status, MB_ERR_TIMEOUT);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kTimeoutMs / 4));

  ASSERT_EQ(PollMODBUS(client_->id(), &kReadOne), MB_OK);
  const Bytes request = peer_.readFrame();
  peer_.send(replyTo(request, {1, 3, 2, 0, 42}));
  EXPECT_EQ(MBAPWndProc(window, kSocketEvent, 0, 0), MB_OK);  // takes it, once only
  const Outcome answered = client_->finish(MB_OK, 1);
  EXPECT_EQ(answered.status, MB_OK);
  EXPECT_EQ(answered.values.at(0), 42);
}

TEST_F(SocketWindowTest, OtherMessagesAndOtherWindowsChangeNothing) {
  const BrennixWindow window = socketWindow();
  EXPECT_EQ(MBAPWndProc(window, platform::WM_USER + 7, 1, 2), MB_OK);
  EXPECT_EQ(MBAPWndProc(window, platform::WM_TIMER, kReplyTimer + 1, 0), MB_OK);
  EXPECT_EQ(MBAPWndProc(window, platform::WM_TIMER, kReplyTimer, 0), MB_OK);  // nothing waits
  EXPECT_EQ(MBAPWndProc(0, platform::WM_TIMER, kReplyTimer, 0), MB_ERR_INVALID_ID);
  EXPECT_EQ(MBAPWndProc(window + 1, kCloseWindow, 0, 0), MB_ERR_INVALID_ID);
  EXPECT_FALSE(client_->await(kResponseMessage, 200));

  ASSERT_EQ(PollMODBUS(client_->id(), &kReadOne), MB_OK);
  peer_.send(replyTo(peer_.readFrame(), {1, 3, 2, 0, 7}));
  const Outcome outcome = client_->finish(MB_OK, 1);
  EXPECT_EQ(outcome.status, MB_OK);
  EXPECT_EQ(outcome.values.at(0), 7);
}

TEST_F(SocketWindowTest, ClosingTheWindowEndsTheConnectionAsAPeersCloseDoes) {
  const BrennixWindow window = socketWindow();
  ASSERT_EQ(PollMODBUS(client_->id(), &kReadOne), MB_OK);
  ASSERT_FALSE(peer_.readFrame().empty());
  EXPECT_EQ(MBAPWndProc(window, kCloseWindow, 0, 0), MB_OK);
  const Outcome ended = client_->finish(MB_OK, 1);
  ASSERT_TRUE(ended.notified);
  EXPECT_EQ(ended.status, MB_ERR_TIMEOUT);
  std::optional<platform::WindowMessage> event;
  do {
    event = client_->await(kConnectionMessage, 5000);
  } while (event && event->wParam == MB_EVENT_TCP_CONNECTED);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->wParam, static_cast<uint32_t>(MB_EVENT_TCP_CLOSED));
  EXPECT_EQ(PollMODBUS(client_->id(), &kReadOne), MB_ERR_INVALID_ID);
  EXPECT_EQ(client_->close(), MB_OK);
}

}  // namespace
}  // namespace tcp_test
