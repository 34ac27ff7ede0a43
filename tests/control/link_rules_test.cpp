// The checks a transaction passes before it is sent, and the open message built from Serial1.
#include <gtest/gtest.h>

#include "control/control_errors.h"
#include "control/open_record.h"
#include "control/serial.h"

namespace {

// A request to check, and the control error CheckTransaction must return for it.
struct CheckCase {
  const char* what;
  TransactionRequest request;
  // The request's fields follow the order the case names show: kind, port, node, point address,
  // data length.
  int16_t expected;
};

constexpr auto kRead = TransactionKind::Read;
constexpr auto kWrite = TransactionKind::Write;

class TransactionCheck : public testing::TestWithParam<CheckCase> {};

// Each accepted case marks a bound: ports 1..9, nodes 1..247, addresses such as 1, 30001 and
// 49875, and lengths 1..125. Each refused case lies just outside one of these bounds.
TEST_P(TransactionCheck, GivesTheFirstFaultyProperty) {
  const CheckCase& c = GetParam();
  EXPECT_EQ(CheckTransaction(c.request), c.expected) << c.what;
}

// "port before length" is faulty in both port and length and expects the port error, so the checks
// run in a fixed order and the first failing one is returned. The write cases pass with length 0,
// so a write's length is not refused, while addresses 10001 and 30001 that pass for reads are
// refused for writes.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionCheck,
    testing::Values(
        CheckCase{"identification read", {kRead, 1, 1, 40901, 5}, control_error::kNone},
        CheckCase{"largest read", {kRead, 9, 247, 49875, 125}, control_error::kNone},
        CheckCase{"coil read", {kRead, 1, 1, 1, 16}, control_error::kNone},
        CheckCase{"input register read", {kRead, 1, 1, 30001, 2}, control_error::kNone},
        CheckCase{"port 0", {kRead, 0, 1, 40001, 1}, control_error::kInvalidSerialPort},
        CheckCase{"port 10 (TCP)", {kRead, 10, 1, 40001, 1}, control_error::kInvalidSerialPort},
        CheckCase{"broadcast node", {kRead, 1, 0, 40001, 1}, control_error::kInvalidNodeAddress},
        CheckCase{"node 248", {kRead, 1, 248, 40001, 1}, control_error::kInvalidNodeAddress},
        CheckCase{"register 0", {kRead, 1, 1, 0, 1}, control_error::kInvalidPointAddress},
        CheckCase{"register 40000", {kRead, 1, 1, 40000, 1}, control_error::kInvalidPointAddress},
        CheckCase{"six digits", {kRead, 1, 1, 400001, 1}, control_error::kInvalidPointAddress},
        CheckCase{"negative address", {kRead, 1, 1, -5, 1}, control_error::kInvalidPointAddress},
        CheckCase{"no registers", {kRead, 1, 1, 40001, 0}, control_error::kInvalidDataLength},
        CheckCase{"126 registers", {kRead, 1, 1, 40001, 126}, control_error::kInvalidDataLength},
        CheckCase{"negative length", {kRead, 1, 1, 40001, -1}, control_error::kInvalidDataLength},
        CheckCase{"port before length", {kRead, 0, 1, 40001, 0}, control_error::kInvalidSerialPort},
        CheckCase{"holding write", {kWrite, 1, 1, 40002, 0}, control_error::kNone},
        CheckCase{"coil write", {kWrite, 1, 1, 5, 0}, control_error::kNone},
        CheckCase{"input write", {kWrite, 1, 1, 10001, 1}, control_error::kInvalidPointAddress},
        CheckCase{"input register write", {kWrite, 1, 1, 30001, 1},
                  control_error::kInvalidPointAddress}));

// A Serial whose Open does nothing, so OpenRecordFor can be tested without a link or a server.
class TestSerial : public Serial {
 public:
  void Open() override {}
};

TEST(OpenRecord, CarriesTheToolsLineSettings) {
  TestSerial serial;  // as the tool sets it: 9600 8N1, RTU (code 2), 1000 ms
  serial.Port = 3;
  // The record's channel comes from Port, and its code marks it as an open request.
  const auto record = OpenRecordFor(serial);
  EXPECT_EQ(record.header.channel, 3);
  EXPECT_EQ(record.header.code, torvex::protocol::code::kOpen);
  // The tool's RTU setting maps to protocol 0 in the record.
  EXPECT_EQ(record.open.protocol, 0);  // RTU
  EXPECT_EQ(record.open.baudCode, 5);
  EXPECT_EQ(record.open.parityCode, 2);
  EXPECT_EQ(record.open.dataBits, 8);
  EXPECT_EQ(record.open.stopBitsCode, 0);
  EXPECT_EQ(record.open.timeoutMs, 1000);
  EXPECT_EQ(record.open.rtsCtsFlow, 0);
  EXPECT_EQ(record.open.dtrDsrFlow, 0);
}

// Out-of-range settings are mapped, not rejected: a negative timeout falls back to 1000 ms, an
// on-delay of 300 is clamped to 255, and an off-delay of -1 is clamped to 0.
TEST(OpenRecord, MapsProtocolFlowsAndOutOfRangeValues) {
  TestSerial serial;
  serial.ProtocolCode = 1;
  serial.RtsCtsFlow = true;
  serial.DtrDsrFlow = true;
  serial.TimeoutMs = -5;
  serial.RtsOnDelayMs = 300;
  serial.RtsOffDelayMs = -1;
  auto record = OpenRecordFor(serial);
  EXPECT_EQ(record.open.protocol, 1);  // ASCII
  EXPECT_EQ(record.open.rtsCtsFlow, 1);
  EXPECT_EQ(record.open.dtrDsrFlow, 1);
  EXPECT_EQ(record.open.timeoutMs, 1000);
  EXPECT_EQ(record.open.rtsOnDelayMs, 255);
  EXPECT_EQ(record.open.rtsOffDelayMs, 0);
  // Protocol code 0, like the default, maps to protocol 0 (RTU); only code 1 gave ASCII above.
  serial.ProtocolCode = 0;
  record = OpenRecordFor(serial);
  EXPECT_EQ(record.open.protocol, 0);
}

}  // namespace
