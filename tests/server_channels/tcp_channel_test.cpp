// Channel 10: requests reach the Modbus TCP device at the message's DeviceAddress, through a
// libmodbus server, and survive a device that closes its end, goes silent or goes away.
#include <arpa/inet.h>

#include <chrono>
#include <thread>

#include "channel_fixture.h"
#include "support/libmodbus_tcp_server.h"
#include "support/raw_tcp_peer.h"

namespace torvex {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kTcp = protocol::kTcpChannel;

MessageRecord toLoopback(MessageRecord message) {
  const uint8_t loopback[4] = {127, 0, 0, 1};
  std::memcpy(message.header.deviceAddress, loopback, sizeof loopback);
  return message;
}

MessageRecord tcpRead(uint32_t registerNumber, uint16_t count) {
  return toLoopback(dataRequest(kTcp, code::kRead, registerNumber, count));
}

class TcpChannelTest : public ServerChannelTest {
 protected:
  // Overwrite is on, so each test's port replaces any earlier one, and it is set before
  // startServer so it is in place when the server starts.
  void startWithDevicePort(uint16_t port) {
    ::setenv("BRENNIX_TCP_PORT", std::to_string(port).c_str(), 1);
    startServer();
  }
};

TEST_F(TcpChannelTest, RequestsReachALibmodbusServer) {
  tcp_test::LibmodbusTcpServer device;
  startWithDevicePort(device.port());

  // One read from each register range: 4xxxx, 3xxxx, 0xxxx and 1xxxx numbers. Each count is the
  // number of values the test expects back.
  struct Read {
    uint32_t registerNumber;
    std::vector<uint16_t> values;
  };
  const Read reads[] = {
      {40001, {1000, 1001, 1002}},
      {30002, {2001, 2002}},
      {1, {1, 0, 0, 1, 0}},
      {10001, {0, 1, 0, 1}},
  };
  for (const Read& read : reads) {
    const MessageRecord reply =
        transact(tcpRead(read.registerNumber, static_cast<uint16_t>(read.values.size())));
    ASSERT_EQ(reply.header.code, code::kReadDone) << read.registerNumber;
    EXPECT_EQ(valuesOf(reply), read.values) << read.registerNumber;
  }

  const MessageRecord written =
      transact(toLoopback(dataRequest(kTcp, code::kWrite, 40005, 2, {77, 78})));
  EXPECT_EQ(written.header.code, code::kWriteDone);
  // Reading 40004..40006 back checks both written registers, and checks that 40004, just before
  // them, still holds 1003.
  EXPECT_EQ(valuesOf(transact(tcpRead(40004, 3))), (std::vector<uint16_t>{1003, 77, 78}));

  const MessageRecord refused = transact(tcpRead(40100, 2));
  EXPECT_EQ(refused.header.code, code::kReadFailed);
  EXPECT_EQ(refused.header.result, 2);  // the server's exception: illegal address
}

TEST_F(TcpChannelTest, DeviceThatClosesItsEndIsConnectedAgain) {
  tcp_test::RawTcpPeer device;
  startWithDevicePort(device.port());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The peer runs on a second thread because transact blocks until its reply. The reply's last
    // byte is the round number, which must come back as the single register value. endSending then
    // half-closes the connection.
    std::thread play([&] {
      ASSERT_TRUE(device.accept(test::kReplyTimeoutMs));
      const tcp_test::Bytes seen = device.readFrame(test::kReplyTimeoutMs);
      ASSERT_FALSE(seen.empty());
      device.send(tcp_test::replyTo(seen, {1, 3, 2, 0, static_cast<uint8_t>(round)}));
      device.endSending();
    });
    const MessageRecord reply = transact(tcpRead(40001, 1));
    play.join();
    EXPECT_EQ(reply.header.code, code::kReadDone);
    EXPECT_EQ(valuesOf(reply), (std::vector<uint16_t>{static_cast<uint16_t>(round)}));
    // The server has seen the close once it lets go of its end; the next request connects again.
    ASSERT_TRUE(device.clientClosed(test::kReplyTimeoutMs));
    // Closing the accepted socket lets the next round's accept take the server's new connection.
    device.closeConnection();
  }
}

TEST_F(TcpChannelTest, SilentDeviceTimesOutAndTheNextRequestIsAnswered) {
  tcp_test::RawTcpPeer device;
  startWithDevicePort(device.port());
  // The thread accepts only once. Its answered second frame therefore shows that the request after
  // the time-out travels on the same connection as the unanswered first one.
  std::thread play([&] {
    ASSERT_TRUE(device.accept(test::kReplyTimeoutMs));
    EXPECT_FALSE(device.readFrame(test::kReplyTimeoutMs).empty());  // never answered
    const tcp_test::Bytes seen = device.readFrame(test::kReplyTimeoutMs);
    ASSERT_FALSE(seen.empty());
    device.send(tcp_test::replyTo(seen, {1, 3, 2, 0, 9}));
  });
  const auto start = Clock::now();
  const MessageRecord silent = transact(tcpRead(40001, 1));
  EXPECT_EQ(silent.header.code, code::kReadFailed);
  EXPECT_EQ(silent.header.result, kNoReplyInTime);
  EXPECT_GE(Clock::now() - start, 2400ms);  // the server's 2000 ms and the timer's 500 ms
  const MessageRecord next = transact(tcpRead(40001, 1));
  play.join();
  EXPECT_EQ(next.header.code, code::kReadDone);
  EXPECT_EQ(valuesOf(next), (std::vector<uint16_t>{9}));
}

TEST_F(TcpChannelTest, DeviceThatIsGoneFailsTheRequestAtOnce) {
  uint16_t port = 0;
  {
    // The peer is destroyed at the end of this block, which leaves a port number with nothing
    // listening on it.
    tcp_test::RawTcpPeer gone;
    port = gone.port();
  }
  startWithDevicePort(port);
  const MessageRecord reply = transact(tcpRead(40001, 1));
  EXPECT_EQ(reply.header.code, code::kReadFailed);
  EXPECT_EQ(reply.header.result, kUnknownConnection);
}

}  // namespace
}  // namespace torvex
