// A TCP connection made without a window, waited on through its event descriptor in an epoll
// set or with BrennixWaitTransaction: replies of libmodbus's server, a device that stays silent
// or closes, and starts that the transport refuses.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <thread>

#include "support/libmodbus_tcp_server.h"
#include "support/raw_tcp_peer.h"
#include "support/tcp_client.h"

namespace tcp_test {
namespace {

constexpr int kLongMs = 10000;  // bounds a wait that must end much sooner

int32_t connectWithoutWindow(uint16_t port, int32_t timeoutMs) {
  useDevicePort(port);
  TcpConnectParams params{};
  params.framing = MB_FRAMING_RTU;
  params.timeoutMs = timeoutMs;
  return ConnectTCP(htonl(INADDR_LOOPBACK), &params);
}

// An epoll set watching one connection's descriptor.
class EndWatch {
 public:
  explicit EndWatch(int fd) : epoll_(epoll_create1(EPOLL_CLOEXEC)), fd_(fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    added_ = epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0;
  }
  ~EndWatch() { ::close(epoll_); }
  bool added() const { return added_; }
  // True when the descriptor is reported readable within timeoutMs.
  bool ended(int timeoutMs) const {
    epoll_event event{};
    return epoll_wait(epoll_, &event, 1, timeoutMs) == 1 && event.data.fd == fd_;
  }

 private:
  int epoll_;
  int fd_;
  bool added_ = false;
};

TEST(TcpWait, RepliesOfLibmodbusThroughEpoll) {
  LibmodbusTcpServer server;
  const int32_t id = connectWithoutWindow(server.port(), 1000);
  ASSERT_GT(id, 0);
  EndWatch watch(BrennixTransactionFd(id));
  ASSERT_TRUE(watch.added());
  const uint16_t starts[] = {1, 20, 90};
  for (uint16_t start : starts) {
    const ModbusRequest request{1, 3, start, 5};
    ASSERT_EQ(PollMODBUS(id, &request), MB_OK);
    ASSERT_TRUE(watch.ended(kLongMs));
    std::array<uint16_t, 5> values{};
    ASSERT_EQ(MODBUSResponse(id, nullptr, values.data(), 5), MB_OK);
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], 1000 + start - 1 + i);
  }
  const ModbusRequest absent{1, 3, 200, 1};
  ASSERT_EQ(PollMODBUS(id, &absent), MB_OK);
  ASSERT_TRUE(watch.ended(kLongMs));
  EXPECT_EQ(MODBUSResponse(id, nullptr, nullptr, 0), 2);
  EXPECT_STREQ(BrennixResultText(2), "Illegal data address (exception 2)");
  EXPECT_EQ(CloseConnection(id), MB_OK);
}

TEST(TcpWait, SilenceEndsWithTheTimeOut) {
  RawTcpPeer peer;
  const int32_t id = connectWithoutWindow(peer.port(), 100);
  ASSERT_GT(id, 0);
  ASSERT_TRUE(peer.accept());
  EndWatch watch(BrennixTransactionFd(id));
  const ModbusRequest request{1, 3, 1, 1};
  ASSERT_EQ(PollMODBUS(id, &request), MB_OK);
  EXPECT_FALSE(peer.readFrame().empty());
  EXPECT_EQ(BrennixWaitTransaction(id, 10), MB_ERR_BUSY);
  ASSERT_TRUE(watch.ended(kLongMs));
  EXPECT_EQ(BrennixWaitTransaction(id, 0), MB_OK);
  EXPECT_EQ(MODBUSResponse(id, nullptr, nullptr, 0), MB_ERR_TIMEOUT);
  EXPECT_EQ(CloseConnection(id), MB_OK);
}

TEST(TcpWait, ACloseByTheDeviceEndsTheWait) {
  RawTcpPeer peer;
  const int32_t id = connectWithoutWindow(peer.port(), 60000);
  ASSERT_GT(id, 0);
  ASSERT_TRUE(peer.accept());
  const int fd = BrennixTransactionFd(id);
  EndWatch watch(fd);
  const ModbusRequest request{1, 3, 1, 1};
  ASSERT_EQ(PollMODBUS(id, &request), MB_OK);
  EXPECT_FALSE(peer.readFrame().empty());
  std::thread closer([&] { peer.closeConnection(); });
  EXPECT_EQ(BrennixWaitTransaction(id, kLongMs), MB_OK);
  closer.join();
  EXPECT_TRUE(watch.ended(0));
  EXPECT_EQ(MODBUSResponse(id, nullptr, nullptr, 0), MB_ERR_TIMEOUT);
  EXPECT_EQ(CloseConnection(id), MB_OK);
}

// A start the transport refuses at once ends nothing that was waited for: the descriptor stays
// quiet and a wait returns at once.
TEST(TcpWait, RefusedStartsLeaveTheDescriptorQuiet) {
  LibmodbusTcpServer server;
  const int32_t id = connectWithoutWindow(server.port(), 1000);
  ASSERT_GT(id, 0);
  EndWatch watch(BrennixTransactionFd(id));
  const ModbusRequest maskWrite{1, 22, 1, 2};
  const std::array<uint16_t, 2> masks{0xFFFF, 0};
  EXPECT_EQ(WriteMODBUS(id, &maskWrite, masks.data()), MB_ERR_TCP_FUNCTION);
  EXPECT_EQ(BrennixWaitTransaction(id, 0), MB_OK);
  EXPECT_FALSE(watch.ended(0));
  EXPECT_EQ(CloseConnection(id), MB_OK);
}

}  // namespace
}  // namespace tcp_test
