// The Daniels framings: the caller hands over 32-bit values, and registers above 5000 travel as
// 32-bit values on the wire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brennix/brennix.h"
#include "support/response_window.h"

namespace brennix_test {
namespace {

using Bytes = std::vector<uint8_t>;

class DanielsTest : public testing::Test {
 protected:
  // Waits for the request, checks it, answers with `reply` and returns the status.
  int32_t exchange(int32_t id, const Bytes& expectedRequest, const Bytes& reply) {
    EXPECT_EQ(port_.read(expectedRequest.size(), 5000), expectedRequest);
    port_.write(reply);
    EXPECT_TRUE(window_.wait().has_value()) << "no response message";
    return MODBUSResponse(id, nullptr, nullptr, 0);
  }

  PtyPort port_{1};
  ResponseWindow window_;
};

TEST_F(DanielsTest, RtuLongRegistersReadAndWrite) {
  ScopedConnection connection(port_, MB_FRAMING_DANIELS_RTU, 1000, &window_);
  const ModbusRequest read{1, 3, 5001, 2};
  ASSERT_EQ(PollMODBUS(connection.id(), &read), MB_OK);
  ASSERT_EQ(exchange(connection.id(), withCrc({1, 3, 0x13, 0x88, 0, 2}),
                     withCrc({1, 3, 8, 0, 1, 0, 2, 0xFF, 0xFF, 0xFF, 0xFE})),
            MB_OK);
  uint32_t values[2] = {};
  ASSERT_EQ(MODBUSResponse(connection.id(), nullptr, values, 4), MB_OK);
  EXPECT_EQ(values[0], 0x00010002U);
  EXPECT_EQ(values[1], 0xFFFFFFFEU);

  const ModbusRequest write{1, 16, 5002, 2};
  const uint32_t written[2] = {0x11223344, 0x55667788};
  ASSERT_EQ(WriteMODBUS(connection.id(), &write, written), MB_OK);
  EXPECT_EQ(exchange(connection.id(),
                     withCrc({1, 16, 0x13, 0x89, 0, 2, 8, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
                              0x77, 0x88}),
                     withCrc({1, 16, 0x13, 0x89, 0, 2})),
            MB_OK);
}

TEST_F(DanielsTest, ShortRegistersTakeTheFirstBytesOfTheCallersValues) {
  // Below register 5001 the values are 16-bit on the wire: the first 2 x count bytes of what
  // the caller handed over (4 bytes a value) are sent as 16-bit values.
  ScopedConnection connection(port_, MB_FRAMING_DANIELS_RTU, 1000, &window_);
  const ModbusRequest write{1, 16, 10, 2};
  const uint16_t handedOver[4] = {0x0A0B, 0x0C0D, 0x0E0F, 0x1011};
  ASSERT_EQ(WriteMODBUS(connection.id(), &write, handedOver), MB_OK);
  EXPECT_EQ(exchange(connection.id(), withCrc({1, 16, 0, 9, 0, 2, 4, 0x0A, 0x0B, 0x0C, 0x0D}),
                     withCrc({1, 16, 0, 9, 0, 2})),
            MB_OK);
}

TEST_F(DanielsTest, AsciiLongRegisterWriteSendsEightDigitsAValue) {
  ScopedConnection connection(port_, MB_FRAMING_DANIELS_ASCII, 1000, &window_);
  const ModbusRequest write{1, 16, 5002, 2};
  const uint32_t written[2] = {1, 0xABCDEF01};
  ASSERT_EQ(WriteMODBUS(connection.id(), &write, written), MB_OK);
  // 01 10 13 89 00 02 08 00000001 ABCDEF01: the bytes sum to 0x320, LRC 0xE0.
  const std::string request = ":01101389000208" "00000001" "ABCDEF01" "E0\r\n";
  const std::string reply = ":011013890002" "51\r\n";
  EXPECT_EQ(exchange(connection.id(), Bytes(request.begin(), request.end()),
                     Bytes(reply.begin(), reply.end())),
            MB_OK);
}

}  // namespace
}  // namespace brennix_test
