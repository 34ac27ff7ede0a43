// The fixed rules that turn a message into a library call: function codes and start registers,
// open-request settings, framed-transparent framing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/codec.h"
#include "server/core/framing.h"
#include "server/core/function_codes.h"
#include "server/core/open_request.h"
#include "server/protocol/message_access.h"

namespace torvex {
namespace {

// One row holds the access and five-digit register number given, and the function code and start
// register expected.
struct FunctionCase {
  Access access;
  uint32_t registerNumber;
  uint16_t count;
  uint8_t function;
  uint16_t startRegister;
};

TEST(FunctionCodes, FollowTheFiveDigitRegisterNumber) {
  // The first digit picks the table and the number modulo 10000 the start register: 40010 gives
  // 10, 49999 gives 9999 and 40000 gives 0; below 10000 are coils. Reads use 3 for 4xxxx, 4 for
  // 3xxxx and 2xxxx, 2 for 1xxxx and 1 for coils. A one-value write uses 6 or 5 and any other
  // count 16 or 15, so count 0 gets 16. Writes to 3xxxx, 1xxxx and 40000 get function 0.
  const FunctionCase cases[] = {
      {Access::Read, 40001, 5, 3, 1},      {Access::Read, 30001, 1, 4, 1},
      {Access::Read, 20005, 1, 4, 5},      {Access::Read, 10001, 1, 2, 1},
      {Access::Read, 1, 8, 1, 1},          {Access::Read, 9999, 1, 1, 9999},
      {Access::Read, 40000, 1, 3, 0},      {Access::Read, 49999, 1, 3, 9999},
      {Access::Write, 40010, 1, 6, 10},    {Access::Write, 40010, 2, 16, 10},
      {Access::Write, 30001, 1, 0, 1},     {Access::Write, 40000, 1, 0, 0},
      {Access::Write, 10000, 1, 0, 0},     {Access::Write, 5, 1, 5, 5},
      {Access::Write, 5, 3, 15, 5},        {Access::Write, 40001, 0, 16, 1},
  };
  for (const FunctionCase& c : cases) {
    // Node 0x0102 shows that the slave byte is the low byte of the node, 0x02.
    const ModbusRequest request = modbusRequest(c.access, 0x0102, c.registerNumber, c.count);
    SCOPED_TRACE(c.registerNumber);
    EXPECT_EQ(request.function, c.function);
    EXPECT_EQ(request.startRegister, c.startRegister);
    EXPECT_EQ(request.count, c.count);
    EXPECT_EQ(request.slave, 0x02);  // low byte of the node
  }
}

TEST(OpenRequest, BaudCodesMapToRatesAndUnknownCodesTo19200) {
  const uint32_t rates[] = {300,   600,   1200,  2400,   4800,   9600,   14400,
                            19200, 38400, 56000, 57600, 115200, 128000, 256000};
  // Codes 0-13 index the rate table in order; 14 and 0xFFFF fall back to 19200.
  for (uint16_t code = 0; code < 14; ++code) EXPECT_EQ(baudRateFromCode(code), rates[code]);
  EXPECT_EQ(baudRateFromCode(14), 19200u);
  EXPECT_EQ(baudRateFromCode(0xFFFF), 19200u);
}

TEST(OpenRequest, ParityStopBitsAndProtocolCodes) {
  struct Case {
    uint16_t parityCode, stopBitsCode, protocol;
    uint8_t parity, stopBits;
    int32_t isRtu;
  };
  // Parity codes 0, 1 and 2 become 1, 2 and 0, and any other code becomes 0. Stop-bit codes 0-2
  // pass through and others become 2. Protocol 0 is RTU; 1 and 2 are not.
  const Case cases[] = {{0, 0, 0, 1, 0, 1}, {1, 1, 1, 2, 1, 0}, {2, 2, 2, 0, 2, 0},
                        {9, 9, 0, 0, 2, 1}};
  for (const Case& c : cases) {
    protocol::OpenRequest request{};
    request.parityCode = c.parityCode;
    request.stopBitsCode = c.stopBitsCode;
    request.protocol = c.protocol;
    const ChannelConfig config = configFromOpenRequest(request);
    EXPECT_EQ(config.serial.parity, c.parity);
    EXPECT_EQ(config.serial.stopBits, c.stopBits);
    EXPECT_EQ(config.isRtu, c.isRtu);
  }
}

TEST(Framing, CrcOfAKnownRequest) {
  const std::vector<uint8_t> request = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
  // The CRC is appended low byte first, so the 8-byte frame ends C5 CD.
  EXPECT_EQ(brennix::codec::crc16(request.data(), request.size()), 0xCDC5);
  const auto frame = rtuFrame(request);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->size(), 8u);
  EXPECT_EQ((*frame)[6], 0xC5);
  EXPECT_EQ((*frame)[7], 0xCD);
}

TEST(Framing, RtuFrameMustFitTheBuffer) {
  // 398 request bytes plus the two CRC bytes is the longest frame accepted; one more byte is
  // refused.
  EXPECT_TRUE(rtuFrame(std::vector<uint8_t>(398)));
  EXPECT_FALSE(rtuFrame(std::vector<uint8_t>(399)));
}

TEST(Framing, AsciiFrameOfThreeBytesIsElevenCharacters) {
  // ':' plus 6 hex digits, 2 LRC digits and CR LF makes 11 characters. The LRC FC is 0x100 minus
  // the byte sum 4; read3 sums to 0x82, which gives 0x7E.
  const auto frame = asciiFrame(std::vector<uint8_t>{0x01, 0x03, 0x00});
  EXPECT_EQ(std::string(frame.begin(), frame.end()), ":010300FC\r\n");
  const uint8_t read3[] = {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03};
  EXPECT_EQ(brennix::codec::lrc(read3, sizeof read3), 0x7E);
}

TEST(Framing, AsciiFrameTakesAtMost197Bytes) {
  // Input past 197 bytes is dropped: 394 hex digits plus ':', two LRC digits and CR LF.
  EXPECT_EQ(asciiFrame(std::vector<uint8_t>(300, 0xA5)).size(), 2u * 197 + 5);
}

TEST(Framing, AsciiAnswerDecoding) {
  struct Case {
    std::string answer;
    bool decoded;
    std::vector<uint8_t> bytes;
  };
  // The last hex pair is taken as the LRC and dropped without a check, so ":01ab" keeps only 0x01.
  // The 2-character answer and the empty answer are refused.
  const Case cases[] = {
      {":0103FC\r\n", true, {0x01, 0x03}},
      {":01ab\r\n", true, {0x01}},          // lower-case digits; odd count rounds down
      {":zz0F\r\n", true, {0x00}},           // a non-digit counts as 0
      {":FF\r\n", true, {}},                 // an empty frame
      {"\r\n", false, {}},                   // shorter than an empty frame
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::vector<uint8_t> answer(c.answer.begin(), c.answer.end());
    const auto bytes = decodeAsciiAnswer(answer);
    ASSERT_EQ(bytes.has_value(), c.decoded);
    if (bytes) {
      EXPECT_EQ(*bytes, c.bytes);
    }
  }
}

// A length field from the other side is followed only as far as the 512-byte record reaches.
TEST(MessageAccess, LengthsThatDoNotFitTheRecordAreRefused) {
  struct Case {
    uint16_t length;
    bool fits;
  };
  // 482 is the longest length that fits; 483 and 0xFFFF are refused by requestText and replyText
  // alike.
  for (const Case c : {Case{0, true}, Case{482, true}, Case{483, false}, Case{0xFFFF, false}}) {
    protocol::MessageRecord message{};
    message.text.textLength = c.length;
    message.text.replyLength = c.length;
    EXPECT_EQ(protocol::requestText(message).has_value(), c.fits) << c.length;
    EXPECT_EQ(protocol::replyText(message).has_value(), c.fits) << c.length;
    if (c.fits) {
      EXPECT_EQ(protocol::replyText(message)->size(), c.length);
    }
  }
  protocol::MessageRecord message{};
  // 245 values fit the record and 246 do not; the refused setters below must leave count and text
  // as they were.
  message.data.count = 245;
  EXPECT_EQ(protocol::values(message)->size(), 245u);
  message.data.count = 246;
  EXPECT_FALSE(protocol::values(message));
  EXPECT_FALSE(protocol::setValues(message, std::vector<uint16_t>(246, 1)));
  EXPECT_FALSE(protocol::setRequestText(message, std::vector<uint8_t>(483, 1)));
  EXPECT_EQ(message.data.count, 246);  // the refused calls wrote nothing
  EXPECT_EQ(message.text.text[0], 0);
}

}  // namespace
}  // namespace torvex
