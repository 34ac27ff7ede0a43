// A TCP device that misbehaves: malformed or foreign replies, silence, a late reply, a close in
// the middle of a reply or while idle, a device that is gone. Every transaction ends with a
// result code and the connection is usable afterwards, or reported closed.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "support/raw_tcp_peer.h"
#include "support/tcp_client.h"

namespace tcp_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

const ModbusRequest kReadOne{1, 3, 1, 1};

class TcpFaultsTest : public testing::Test {
 protected:
  void connect(int32_t timeoutMs) {
    client_ = std::make_unique<TcpClient>(peer_.port(), MB_FRAMING_RTU, timeoutMs);
    ASSERT_GT(client_->id(), 0);
    ASSERT_TRUE(peer_.accept());
  }

  // A read of one register whose request the device answers with `answer(request)`.
  Outcome readAnswered(const std::function<void(const Bytes&)>& answer, int waitMs = 10000) {
    std::thread device([&] {
      const Bytes request = peer_.readFrame();
      if (!request.empty()) answer(request);
    });
    const Outcome outcome = client_->finish(PollMODBUS(client_->id(), &kReadOne), 1, waitMs);
    device.join();
    return outcome;
  }

  // The connection still carries a transaction after the fault.
  void expectUsable() {
    const Outcome next = readAnswered([&](const Bytes& seen) { peer_.send(replyTo(seen, {1, 3, 2, 0, 42})); });
    EXPECT_EQ(next.status, MB_OK);
    EXPECT_EQ(next.values.at(0), 42);
  }

  // The first connection event after the connect report.
  std::optional<platform::WindowMessage> awaitClose() {
    std::optional<platform::WindowMessage> event;
    do {
      event = client_->await(kConnectionMessage, 5000);
    } while (event && event->wParam == MB_EVENT_TCP_CONNECTED);
    return event;
  }

  RawTcpPeer peer_;
  std::unique_ptr<TcpClient> client_;
};

struct BadReply {
  const char* name;
  std::function<Bytes(const Bytes& request)> reply;
  int32_t status;
  bool waitsForTheTimer;  // ignored as not ours: the reply timer ends the transaction
};

Bytes withHeader(const Bytes& request, uint16_t protocol, uint16_t length, const Bytes& rest) {
  Bytes frame = {request.at(0), request.at(1), static_cast<uint8_t>(protocol >> 8),
                 static_cast<uint8_t>(protocol & 0xFF), static_cast<uint8_t>(length >> 8),
                 static_cast<uint8_t>(length & 0xFF)};
  frame.insert(frame.end(), rest.begin(), rest.end());
  return frame;
}

const BadReply kBadReplies[] = {
    {"OtherTransaction",
     [](const Bytes& r) {
       Bytes reply = replyTo(r, {1, 3, 2, 0, 1});
       reply[0] ^= 0xFF;
       return reply;
     },
     MB_ERR_TIMEOUT, true},
    {"OtherProtocol", [](const Bytes& r) { return withHeader(r, 1, 5, {1, 3, 2, 0, 1}); },
     MB_ERR_TIMEOUT, true},
    {"OtherUnit", [](const Bytes& r) { return replyTo(r, {2, 3, 2, 0, 1}); }, MB_ERR_WRONG_SLAVE,
     false},
    {"OtherFunction", [](const Bytes& r) { return replyTo(r, {1, 4, 2, 0, 1}); },
     MB_ERR_REPLY_MISMATCH, false},
    {"OtherByteCount", [](const Bytes& r) { return replyTo(r, {1, 3, 0xFF, 0, 1}); },
     MB_ERR_REPLY_MISMATCH, false},
    {"ExceptionToOtherFunction", [](const Bytes& r) { return replyTo(r, {1, 0x84, 2}); },
     MB_ERR_REPLY_MISMATCH, false},
    {"Exception", [](const Bytes& r) { return replyTo(r, {1, 0x83, 2}); }, 2, false},
    {"TooFewValues", [](const Bytes& r) { return replyTo(r, {1, 3, 1, 0}); }, MB_ERR_TIMEOUT,
     false},
    {"LengthPastTheBuffer",
     [](const Bytes& r) { return withHeader(r, 0, 0x0400, Bytes(600, 0x55)); }, MB_ERR_TIMEOUT,
     false},
    {"LengthFieldLargest", [](const Bytes& r) { return withHeader(r, 0, 0xFFFF, {1, 3, 2}); },
     MB_ERR_TIMEOUT, false},
    {"LengthWithoutFunction", [](const Bytes& r) { return withHeader(r, 0, 1, {1}); },
     MB_ERR_TIMEOUT, false},
    {"LengthZero", [](const Bytes& r) { return withHeader(r, 0, 0, {}); }, MB_ERR_TIMEOUT, false},
};

void PrintTo(const BadReply& bad, std::ostream* out) { *out << bad.name; }

class TcpBadReplyTest : public TcpFaultsTest, public testing::WithParamInterface<BadReply> {};

TEST_P(TcpBadReplyTest, EndsWithItsCodeAndTheConnectionCarriesOn) {
  const BadReply& bad = GetParam();
  // Short where the timer must run out, long where the reply must end the transaction first.
  const int32_t timeoutMs = bad.waitsForTheTimer ? 1000 : 5000;
  connect(timeoutMs);
  const auto start = Clock::now();
  const Outcome outcome = readAnswered([&](const Bytes& seen) { peer_.send(bad.reply(seen)); });
  const long elapsed = msSince(start);
  ASSERT_TRUE(outcome.notified);
  EXPECT_EQ(outcome.status, bad.status);
  if (bad.waitsForTheTimer) {
    EXPECT_GE(elapsed, timeoutMs + 500 - 50);
    EXPECT_EQ(outcome.wParam, 0U);
    EXPECT_EQ(outcome.lParam, 0U);
  } else {
    EXPECT_LT(elapsed, timeoutMs - 1000);
  }
  expectUsable();
}

INSTANTIATE_TEST_SUITE_P(Replies, TcpBadReplyTest, testing::ValuesIn(kBadReplies),
                         [](const testing::TestParamInfo<BadReply>& p) { return p.param.name; });

// A reply whose length field announces more than the receive buffer holds ends its transaction
// at the buffer's first fill; the rest of it may come in one piece with the next reply (it was
// still on its way, or not yet read, when the next request went out). The next reply is found
// behind it, also when its own header is split across pieces.
TEST_F(TcpFaultsTest, TailOfAnOverlongReplyDoesNotHideTheNextReply) {
  struct Case {
    const char* name;
    Bytes tail;          // the rest of the overlong reply
    size_t replyInTail;  // bytes of the next reply sent with the tail; the rest follows alone
  };
  const Case cases[] = {
      {"filler, then the reply", Bytes(82, 0x55), SIZE_MAX},
      {"zeros, then the reply", Bytes(82, 0), SIZE_MAX},
      {"filler, then the reply's first two bytes", Bytes(82, 0x55), 2},
      {"filler, then the reply's header without its length", Bytes(82, 0x55), 4},
  };
  connect(5000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome bad = readAnswered([&](const Bytes& seen) {
      peer_.send(withHeader(seen, 0, 0x0400, Bytes(518, 0x55)));  // fills the buffer exactly
    });
    EXPECT_EQ(bad.status, MB_ERR_TIMEOUT);
    const Outcome next = readAnswered([&](const Bytes& seen) {
      const Bytes reply = replyTo(seen, {1, 3, 2, 0, 42});
      const size_t first = std::min(c.replyInTail, reply.size());
      Bytes piece = c.tail;
      piece.insert(piece.end(), reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(first));
      peer_.send(piece);
      if (first < reply.size()) {
        std::this_thread::sleep_for(50ms);  // lets the pieces arrive apart
        peer_.send(Bytes(reply.begin() + static_cast<std::ptrdiff_t>(first), reply.end()));
      }
    });
    EXPECT_EQ(next.status, MB_OK);
    EXPECT_EQ(next.values, std::vector<uint16_t>{42});
  }
}

TEST_F(TcpFaultsTest, SilentDeviceTimesOutAndTheNextTransactionRuns) {
  connect(1000);
  const auto start = Clock::now();
  const Outcome silent = readAnswered([](const Bytes&) {});
  ASSERT_TRUE(silent.notified);
  EXPECT_EQ(silent.status, MB_ERR_TIMEOUT);
  EXPECT_GE(msSince(start), 1500 - 50);
  EXPECT_EQ(silent.wParam, 0U);
  EXPECT_EQ(silent.lParam, 0U);
  expectUsable();
}

TEST_F(TcpFaultsTest, LateReplyIsNeverTakenForAnotherTransaction) {
  connect(1000);
  Bytes late;
  const Outcome first = readAnswered([&](const Bytes& seen) { late = seen; });
  EXPECT_EQ(first.status, MB_ERR_TIMEOUT);
  // The reply comes after the time-out, while nothing waits: no second announcement.
  peer_.send(replyTo(late, {1, 3, 2, 0, 13}));
  EXPECT_FALSE(client_->await(kResponseMessage, 300));
  // A late reply together with the current one in one segment: only the current one counts.
  const Outcome second = readAnswered([&](const Bytes& seen) {
    Bytes both = replyTo(late, {1, 3, 2, 0, 13});
    const Bytes current = replyTo(seen, {1, 3, 2, 0, 14});
    both.insert(both.end(), current.begin(), current.end());
    peer_.send(both);
  });
  EXPECT_EQ(second.status, MB_OK);
  EXPECT_EQ(second.values.at(0), 14);
}

TEST_F(TcpFaultsTest, HugeTimeoutStillTakesTheReply) {
  connect(INT32_MAX);
  const Outcome outcome = readAnswered([&](const Bytes& seen) { peer_.send(replyTo(seen, {1, 3, 2, 0, 9})); });
  EXPECT_EQ(outcome.status, MB_OK);
}

TEST_F(TcpFaultsTest, CloseInTheMiddleOfAReplyEndsTheTransactionAndIsReported) {
  connect(5000);
  const auto start = Clock::now();
  const Outcome outcome = readAnswered([&](const Bytes& seen) {
    const Bytes reply = replyTo(seen, {1, 3, 2, 0, 1});
    peer_.send(Bytes(reply.begin(), reply.begin() + 5));
    peer_.closeConnection();
  });
  ASSERT_TRUE(outcome.notified);
  EXPECT_EQ(outcome.status, MB_ERR_TIMEOUT);
  EXPECT_LT(msSince(start), 4000);

  const std::optional<platform::WindowMessage> event = awaitClose();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->wParam, static_cast<uint32_t>(MB_EVENT_TCP_CLOSED));
  EXPECT_EQ(event->lParam, static_cast<uint32_t>(client_->id()));

  EXPECT_EQ(PollMODBUS(client_->id(), &kReadOne), MB_ERR_INVALID_ID);
  EXPECT_EQ(MODBUSResponse(client_->id(), nullptr, nullptr, 0), MB_ERR_TIMEOUT);
  EXPECT_EQ(client_->close(), MB_OK);

  // A new connection to the device that is back.
  connect(5000);
  expectUsable();
}

TEST_F(TcpFaultsTest, CloseWhileIdleIsReportedAndLaterRequestsFailCleanly) {
  connect(1000);
  peer_.closeConnection();
  const std::optional<platform::WindowMessage> event = awaitClose();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->wParam, static_cast<uint32_t>(MB_EVENT_TCP_CLOSED));
  const uint8_t text[] = {1, 3, 0, 0, 0, 1, 0x84, 0x0A};
  EXPECT_EQ(PollMODBUS(client_->id(), &kReadOne), MB_ERR_INVALID_ID);
  EXPECT_EQ(WriteMODBUS(client_->id(), &kReadOne, nullptr), MB_ERR_INVALID_ID);
  EXPECT_EQ(WriteTransparentString(client_->id(), sizeof text, text), MB_ERR_INVALID_ID);
  EXPECT_EQ(client_->close(), MB_OK);
}

TEST_F(TcpFaultsTest, DeviceThatIsGoneCannotBeConnected) {
  const uint16_t port = peer_.port();
  peer_.stopListening();
  TcpClient client(port);
  EXPECT_EQ(client.id(), -1);
  // Its record was given back: the next connect gets the first id.
  RawTcpPeer other;
  TcpClient next(other.port());
  EXPECT_EQ(next.id(), 1);
}

TEST_F(TcpFaultsTest, ClosingDuringATransactionEndsItSilently) {
  connect(5000);
  ASSERT_EQ(PollMODBUS(client_->id(), &kReadOne), MB_OK);
  ASSERT_FALSE(peer_.readFrame().empty());
  const auto start = Clock::now();
  EXPECT_EQ(client_->close(), MB_OK);
  EXPECT_LT(msSince(start), 2000);
  EXPECT_TRUE(peer_.clientClosed(5000));
  EXPECT_FALSE(client_->await(kResponseMessage, 300));
}

TEST(TcpConnect, RefusesAMissingRecord) { EXPECT_EQ(ConnectTCP(htonl(INADDR_LOOPBACK), nullptr), -1); }

}  // namespace
}  // namespace tcp_test
