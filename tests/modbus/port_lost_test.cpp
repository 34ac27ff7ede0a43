// A serial device that goes away under an open connection (a USB adapter pulled out), played by
// a pseudo-terminal pair torn down: the transaction ends at once with "port lost" instead of a
// time-out, the connection answers so until it is closed, and the port opens again once the
// device is back.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "brennix/brennix.h"
#include "support/response_window.h"

namespace brennix_test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kLongTimeoutMs = 20000;  // a time-out would show; a prompt end stays far below
constexpr ModbusRequest kReadOne{1, 3, 1, 1};

long msSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

struct Ended {
  int32_t status = -1;
  long ms = 0;
  bool announced = false;
};

class PortLostTest : public testing::TestWithParam<uint16_t> {
 protected:
  // Starts a read, has `between` run once the request may be under way, and collects the end.
  template <typename Between>
  Ended read(int32_t id, Between between) {
    const auto start = Clock::now();
    EXPECT_EQ(PollMODBUS(id, &kReadOne), MB_OK);
    between();
    const std::optional<Completion> done = window_.wait(kLongTimeoutMs + 5000);
    return {MODBUSResponse(id, nullptr, nullptr, 0), msSince(start), done.has_value()};
  }

  ResponseWindow window_;
};

TEST_P(PortLostTest, AWaitingTransactionEndsAtOnceAndTheConnectionStaysLostUntilClosed) {
  auto port = std::make_unique<PtyPort>(1);
  ScopedConnection connection(*port, GetParam(), kLongTimeoutMs, &window_);
  ASSERT_GT(connection.id(), 0);

  const Ended pulled = read(connection.id(), [&] {
    EXPECT_FALSE(port->readUntilQuiet(300).empty());  // the request went out; no reply comes
    port->hangUp();
  });
  EXPECT_TRUE(pulled.announced);
  EXPECT_EQ(pulled.status, MB_ERR_PORT_LOST);
  EXPECT_LT(pulled.ms, kLongTimeoutMs / 4);

  // Later transactions end the same way at once, without a device to talk to.
  for (int round = 0; round < 2; ++round) {
    const Ended again = read(connection.id(), [] {});
    EXPECT_TRUE(again.announced);
    EXPECT_EQ(again.status, MB_ERR_PORT_LOST);
    EXPECT_LT(again.ms, kLongTimeoutMs / 4);
  }
}

TEST_P(PortLostTest, AnIdleConnectionFindsThePortLostAtItsNextTransaction) {
  auto port = std::make_unique<PtyPort>(2);
  ScopedConnection connection(*port, GetParam(), kLongTimeoutMs, &window_);
  ASSERT_GT(connection.id(), 0);
  port->hangUp();
  const Ended ended = read(connection.id(), [] {});
  EXPECT_TRUE(ended.announced);
  EXPECT_EQ(ended.status, MB_ERR_PORT_LOST);
  EXPECT_LT(ended.ms, kLongTimeoutMs / 4);
}

TEST_P(PortLostTest, ThePortOpensAgainOnceTheDeviceIsBack) {
  auto port = std::make_unique<PtyPort>(3);
  int32_t id = -1;
  {
    ScopedConnection lost(*port, GetParam(), kLongTimeoutMs, &window_);
    port->hangUp();
    EXPECT_EQ(read(lost.id(), [] {}).status, MB_ERR_PORT_LOST);
    id = lost.id();
  }
  EXPECT_EQ(MODBUSResponse(id, nullptr, nullptr, 0), MB_ERR_INVALID_ID);  // closed

  port = std::make_unique<PtyPort>(3);  // the adapter plugged in again
  ScopedConnection back(*port, GetParam(), kLongTimeoutMs, &window_);
  ASSERT_GT(back.id(), 0);
  const bool ascii = GetParam() == MB_FRAMING_ASCII || GetParam() == MB_FRAMING_DANIELS_ASCII;
  const std::vector<uint8_t> reply =
      ascii ? std::vector<uint8_t>{':', '0', '1', '0', '3', '0', '2', '0', '1', '0', '2', 'F', '7',
                                   '\r', '\n'}
            : withCrc({1, 3, 2, 1, 2});
  const Ended ended = read(back.id(), [&] {
    EXPECT_FALSE(port->read(ascii ? 17 : 8, 5000).empty());
    port->write(reply);
  });
  EXPECT_EQ(ended.status, MB_OK);
  uint16_t value = 0;
  MODBUSResponse(back.id(), nullptr, &value, 1);
  EXPECT_EQ(value, 0x0102);
}

INSTANTIATE_TEST_SUITE_P(Framings, PortLostTest,
                         testing::Values(MB_FRAMING_RTU, MB_FRAMING_ASCII, MB_FRAMING_DANIELS_RTU,
                                         MB_FRAMING_DANIELS_ASCII),
                         [](const testing::TestParamInfo<uint16_t>& param) {
                           switch (param.param) {
                             case MB_FRAMING_RTU: return std::string("Rtu");
                             case MB_FRAMING_ASCII: return std::string("Ascii");
                             case MB_FRAMING_DANIELS_RTU: return std::string("DanielsRtu");
                             default: return std::string("DanielsAscii");
                           }
                         });

}  // namespace
}  // namespace brennix_test
