// Argument checks of the exported calls, in the order callers rely on, on an open RTU connection
// whose device never answers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "brennix/brennix.h"
#include "support/response_window.h"

namespace brennix_test {
namespace {

// Fifty milliseconds is the lowest time-out a serial connect accepts (49 is refused in the connect
// tests), so each unanswered transaction here ends quickly in MB_ERR_TIMEOUT.
constexpr int32_t kShortTimeoutMs = 50;

class ApiChecksTest : public testing::Test {
 protected:
  // Waits for the running transaction to end.
  Completion finish() {
    // An empty optional means no response message came; value_or hands back a default Completion
    // so the test can go on and report the failure.
    const std::optional<Completion> done = window_.wait();
    EXPECT_TRUE(done.has_value()) << "no response message";
    return done.value_or(Completion{});
  }

  // Members are constructed in declaration order and destroyed in reverse, so port_ and window_
  // must stay declared above connection_, which is built from both.
  PtyPort port_{1};
  ResponseWindow window_;
  ScopedConnection connection_{port_, MB_FRAMING_RTU, kShortTimeoutMs, &window_};
  int32_t id() const { return connection_.id(); }
};

struct RequestCase {
  const char* name;
  ModbusRequest request;
  int32_t expected;
};

TEST_F(ApiChecksTest, PollChecksRunInOrder) {
  ASSERT_EQ(id(), 1);
  // Each row breaks one more rule than the checks before it catch, so the status shows which check
  // runs first; for example {1, 7, 65535, 2} breaks both the range and the function, and gets
  // MB_ERR_COUNT because the range check comes first.
  const RequestCase cases[] = {
      {"slave 0 is checked before start 0", {0, 3, 0, 1}, MB_ERR_READ_BROADCAST},
      {"start register 0", {1, 3, 0, 1}, MB_ERR_START_ZERO},
      {"count 0", {1, 3, 1, 0}, MB_ERR_COUNT},
      {"range before function", {1, 7, 65535, 2}, MB_ERR_COUNT},
      {"past register 65535", {1, 3, 65535, 2}, MB_ERR_COUNT},
      {"unsupported function", {1, 7, 1, 1}, MB_ERR_FUNCTION},
      {"write function in a read", {1, 6, 1, 1}, MB_ERR_FUNCTION},
      {"registers above 128", {1, 3, 1, 129}, MB_ERR_COUNT},
      {"coils above 960", {1, 1, 1, 961}, MB_ERR_COUNT},
      {"items of 65 above 64", {1, 65, 1, 65}, MB_ERR_COUNT},
  };
  // Every case is refused, so none starts a transaction, and the next call is never met with
  // MB_ERR_BUSY.
  for (const RequestCase& c : cases) {
    EXPECT_EQ(PollMODBUS(id(), &c.request), c.expected) << c.name;
  }
  const ModbusRequest good{1, 3, 1, 1};
  // 0, -1 and 10 lie outside the ids 1 to 9; 2 is in range but not open.
  for (int32_t bad : {0, -1, 10, 2}) EXPECT_EQ(PollMODBUS(bad, &good), MB_ERR_INVALID_ID) << bad;
  // A null request is reported with the same code as a bad id.
  EXPECT_EQ(PollMODBUS(id(), nullptr), MB_ERR_INVALID_ID);
}

TEST_F(ApiChecksTest, WriteChecksRunInOrder) {
  const uint16_t values[2] = {1, 2};
  // A write is checked the same way, and function 3 is refused here; functions 5 and 6 need a
  // count of exactly 1, and function 22 needs exactly 2.
  const RequestCase cases[] = {
      {"start register 0", {1, 6, 0, 1}, MB_ERR_START_ZERO},
      {"count 0", {1, 6, 1, 0}, MB_ERR_COUNT},
      {"unsupported function", {1, 3, 1, 1}, MB_ERR_FUNCTION},
      {"function 6 takes exactly 1", {1, 6, 1, 2}, MB_ERR_COUNT},
      {"function 5 takes exactly 1", {1, 5, 1, 2}, MB_ERR_COUNT},
      {"function 22 takes exactly 2", {1, 22, 1, 1}, MB_ERR_COUNT},
      {"registers above 128", {1, 16, 1, 129}, MB_ERR_COUNT},
  };
  for (const RequestCase& c : cases) {
    EXPECT_EQ(WriteMODBUS(id(), &c.request, values), c.expected) << c.name;
  }
  // The request is valid apart from its start register, so the id check comes before the request
  // checks.
  EXPECT_EQ(WriteMODBUS(11, &cases[0].request, values), MB_ERR_INVALID_ID);
}

TEST_F(ApiChecksTest, LastRegisterIsAcceptedAndBusyGuardsEveryCall) {
  // 65535 plus a count of 1 ends on the last register, so the range check lets it through.
  const ModbusRequest last{1, 3, 65535, 1};
  ASSERT_EQ(PollMODBUS(id(), &last), MB_OK);
  // The busy check comes before the request checks.
  const ModbusRequest broken{0, 3, 0, 0};
  const uint16_t value = 7;
  const uint8_t text[2] = {'h', 'i'};
  uint16_t length = 0;
  uint8_t reply[8];
  // The read just started is still waiting on a device that never answers, so every call on the id
  // gets MB_ERR_BUSY until the 50 ms time-out passes.
  EXPECT_EQ(PollMODBUS(id(), &last), MB_ERR_BUSY);
  EXPECT_EQ(PollMODBUS(id(), &broken), MB_ERR_BUSY);
  EXPECT_EQ(WriteMODBUS(id(), &broken, &value), MB_ERR_BUSY);
  EXPECT_EQ(WriteTransparentString(id(), 2, text), MB_ERR_BUSY);
  EXPECT_EQ(MODBUSResponse(id(), nullptr, nullptr, 0), MB_ERR_BUSY);
  EXPECT_EQ(ReadTransparentResponse(id(), &length, reply, sizeof reply), MB_ERR_BUSY);
  finish();
  ModbusRequest echoed{};
  // After the time-out, the status reads back as MB_ERR_TIMEOUT, and the request that timed out is
  // copied into echoed.
  EXPECT_EQ(MODBUSResponse(id(), &echoed, nullptr, 0), MB_ERR_TIMEOUT);
  EXPECT_EQ(echoed.startRegister, 65535);
  EXPECT_EQ(echoed.count, 1);
}

TEST_F(ApiChecksTest, BroadcastWriteIsAcceptedAndAwaitsNoReply) {
  const ModbusRequest broadcast{0, 6, 10, 1};
  const uint16_t value = 0x1234;
  // Slave 0 is accepted for a write, although a read from it is refused.
  ASSERT_EQ(WriteMODBUS(id(), &broadcast, &value), MB_OK);
  const Completion done = finish();
  // Register 10 goes out as address 9: 0, 6, 0, 9, 0x12, 0x34 is 6 bytes, plus 2 CRC bytes, for 8.
  EXPECT_EQ(done.lParam, 8U);  // the request only
  EXPECT_EQ(MODBUSResponse(id(), nullptr, nullptr, 0), MB_OK);
  const std::vector<uint8_t> sent = port_.read(8, 1000);
  EXPECT_EQ(sent, withCrc({0, 6, 0, 9, 0x12, 0x34}));
}

TEST_F(ApiChecksTest, ResponseCopiesAtMostTheDataArea) {
  // 127 registers: the most whose byte count fits the request's one-byte field.
  const ModbusRequest broadcast{0, 16, 1, 127};
  std::array<uint16_t, 127> values{};
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint16_t>(i + 1);
  ASSERT_EQ(WriteMODBUS(id(), &broadcast, values.data()), MB_OK);
  finish();

  // This call only sets the status and copies nothing.
  EXPECT_EQ(MODBUSResponse(id(), nullptr, nullptr, 300), MB_OK);  // null buffer: status only
  std::array<uint16_t, 300> buffer;
  buffer.fill(0xBEEF);
  // At most 128 words, the 256-byte data area, are copied even when 300 are asked for: words 0 to
  // 126 hold the values, word 127 is zero and the rest keep 0xBEEF.
  EXPECT_EQ(MODBUSResponse(id(), nullptr, buffer.data(), 300), MB_OK);
  for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(buffer[i], values[i]) << i;
  EXPECT_EQ(buffer[127], 0);  // the rest of the 256-byte data area, zero since the connect
  for (size_t i = 128; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xBEEF) << i;

  buffer.fill(0xBEEF);
  // A count of 3 copies 3 words only: buffer[2] is the third value, and buffer[3] stays untouched.
  EXPECT_EQ(MODBUSResponse(id(), nullptr, buffer.data(), 3), MB_OK);
  EXPECT_EQ(buffer[2], 3);
  EXPECT_EQ(buffer[3], 0xBEEF);
  EXPECT_EQ(MODBUSResponse(5, nullptr, buffer.data(), 3), MB_ERR_INVALID_ID);
}

TEST_F(ApiChecksTest, DebugRingWrapsFrom1023To0) {
  // Two unanswered 540-byte strings fill positions 0..539 and 540..1079 (wrapping to 0..55).
  std::vector<uint8_t> first(540, 0xAA);
  std::vector<uint8_t> second(540);
  for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(WriteTransparentString(id(), 540, first.data()), MB_OK);
  // lParam reports the 540 bytes written for the first string.
  EXPECT_EQ(finish().lParam, 540U);
  ASSERT_EQ(WriteTransparentString(id(), 540, second.data()), MB_OK);
  const Completion done = finish();
  EXPECT_EQ(done.wParam, 540U);
  EXPECT_EQ(done.lParam, 540U);

  std::array<uint16_t, 8> entries{};
  // Entry 1020 holds second[480] because 540 + 480 = 1020; the read wraps after entry 1023, and
  // entry 0 holds second[484] because 1024 - 540 = 484, so entries[i] is second[480 + i]
  // throughout.
  ASSERT_EQ(ReadDebugData(id(), entries.data(), 1020, 8), 8);
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i], second[480 + i]) << i;

  // A start outside 0 to 1023, a null buffer, a negative count and an id that is not open each
  // read 0 entries.
  for (int32_t start : {-1, 1024}) EXPECT_EQ(ReadDebugData(id(), entries.data(), start, 8), 0);
  EXPECT_EQ(ReadDebugData(id(), nullptr, 0, 8), 0);
  EXPECT_EQ(ReadDebugData(id(), entries.data(), 0, -1), 0);
  EXPECT_EQ(ReadDebugData(3, entries.data(), 0, 8), 0);
}

TEST_F(ApiChecksTest, TransparentStringLengthIsBounded) {
  std::vector<uint8_t> text(541, 'x');
  // 541 bytes is one more than the limit, and is reported as MB_ERR_INVALID_ID, as are a null text
  // and an id that is not open.
  EXPECT_EQ(WriteTransparentString(id(), 541, text.data()), MB_ERR_INVALID_ID);
  EXPECT_EQ(WriteTransparentString(id(), 4, nullptr), MB_ERR_INVALID_ID);
  EXPECT_EQ(WriteTransparentString(4, 4, text.data()), MB_ERR_INVALID_ID);
  ASSERT_EQ(WriteTransparentString(id(), 540, text.data()), MB_OK);
  finish();
  uint16_t length = 99;
  uint8_t reply[4];
  // The length is set to 0 when no reply came, overwriting the 99 placed there before.
  EXPECT_EQ(ReadTransparentResponse(id(), &length, reply, sizeof reply), MB_OK);
  EXPECT_EQ(length, 0);  // nobody answered
  EXPECT_EQ(ReadTransparentResponse(6, &length, reply, sizeof reply), MB_ERR_INVALID_ID);
}

TEST_F(ApiChecksTest, CloseAndHookRefuseIdsNotOpen) {
  // Only id 1 is open in this fixture.
  EXPECT_EQ(HookRspNotification(2, window_.handle(), kResponseMessage, 0), MB_ERR_INVALID_ID);
  EXPECT_EQ(CloseConnection(0), MB_ERR_INVALID_ID);
  EXPECT_EQ(CloseConnection(2), MB_ERR_INVALID_ID);
  EXPECT_EQ(CloseConnection(10), MB_ERR_INVALID_ID);
}

TEST(LibraryInfo, RevisionAndResultTexts) {
  EXPECT_EQ(Get_Modbus_DLL_Revision(), 0x0504);
  EXPECT_STREQ(BrennixResultText(0), "success");
  EXPECT_STREQ(BrennixResultText(MB_ERR_TIMEOUT), "time-out");
  EXPECT_STREQ(BrennixResultText(MB_ERR_PORT_LOST), "port lost (adapter unplugged?)");
  EXPECT_STREQ(BrennixResultText(MB_ERR_REPLY_MISMATCH), "reply does not answer the request");
  // The exceptions the Modbus application protocol names are named; the others are numbered.
  const std::pair<int32_t, const char*> exceptions[] = {
      {1, "Illegal function (exception 1)"},
      {2, "Illegal data address (exception 2)"},
      {3, "Illegal data value (exception 3)"},
      {4, "Slave device failure (exception 4)"},
      {5, "Acknowledge (exception 5)"},
      {6, "Slave device busy (exception 6)"},
      {7, "slave exception 7"},
      {8, "Memory parity error (exception 8)"},
      {9, "slave exception 9"},
      {10, "Gateway path unavailable (exception 10)"},
      {11, "Gateway target device failed to respond (exception 11)"},
      {12, "slave exception 12"},
      {255, "slave exception 255"},
  };
  for (const auto& [code, text] : exceptions) EXPECT_STREQ(BrennixResultText(code), text) << code;
  // Results with no text, negative or large, get a non-null "unknown result" string.
  for (int32_t code : {-1, 264, 266, 275, 1000}) {
    ASSERT_NE(BrennixResultText(code), nullptr);
    EXPECT_STREQ(BrennixResultText(code), "unknown result") << code;
  }
}

TEST(LibraryInfo, TransportsWithoutADeviceFailCleanly) {
  const TcpConnectParams tcp{};
  // ConnectTCP returns -1 both with a zeroed parameter record and with none.
  EXPECT_EQ(ConnectTCP(0x0100007F, &tcp), -1);
  EXPECT_EQ(ConnectTCP(0x0100007F, nullptr), -1);
  EXPECT_EQ(NumberOfLineDevices(), 0);
  char name[16] = "unchanged";
  EXPECT_EQ(GetLineDeviceName(0, name, sizeof name), 0);
  DialRequest dial{};
  EXPECT_EQ(DialCall(0, &dial), -1);
  char state[64];
  EXPECT_STREQ(GetCallState(state, sizeof state), "Invalid Line Device Id");
  char small[8];
  // The call state is cut to fit the buffer: 7 characters and the terminator fit into 8 bytes.
  EXPECT_STREQ(GetCallState(small, sizeof small), "Invalid");
  EXPECT_EQ(GetCallState(nullptr, 10), nullptr);
  // AbortTheCall returns nothing; these calls with ids that are not in use only have to return.
  AbortTheCall(1);
  AbortTheCall(-5);
}

}  // namespace
}  // namespace brennix_test
