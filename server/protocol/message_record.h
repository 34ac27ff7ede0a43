// The 512-byte message record that clients and the server exchange through the shared region,
// its codes, and the typed views of its body for each request kind. All integers little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace torvex::protocol {

constexpr size_t kMessageBytes = 512;

// Channel numbers: 0 modem line, 1..9 COM1..COM9, 10 Modbus TCP.
constexpr uint16_t kModemChannel = 0;
constexpr uint16_t kFirstSerialChannel = 1;
constexpr uint16_t kLastSerialChannel = 9;
constexpr uint16_t kTcpChannel = 10;
constexpr uint16_t kChannelCount = 11;

// Values of the record's Code field.
namespace code {
constexpr uint16_t kOpen = 1;
constexpr uint16_t kOpened = 2;
constexpr uint16_t kOpenFailed = 3;
constexpr uint16_t kRead = 4;
constexpr uint16_t kReadDone = 5;
constexpr uint16_t kReadFailed = 6;
constexpr uint16_t kWrite = 7;
constexpr uint16_t kWriteDone = 8;
constexpr uint16_t kWriteFailed = 9;
constexpr uint16_t kTransparent = 10;
constexpr uint16_t kTransparentDone = 11;
constexpr uint16_t kTransparentFailed = 12;
constexpr uint16_t kCallConnected = 13;
constexpr uint16_t kCallFailed = 14;
constexpr uint16_t kHangUp = 15;
constexpr uint16_t kFramed = 16;
constexpr uint16_t kFramedDone = 17;
constexpr uint16_t kFramedFailed = 18;
constexpr uint16_t kBadChannel = 0x9831;
constexpr uint16_t kCloseServer = 0x9832;
constexpr uint16_t kShowServer = 0x9834;
constexpr uint16_t kHideServer = 0x9835;
}  // namespace code

constexpr size_t kPhoneNumberBytes = 50;
constexpr size_t kMaxValues = 245;     // u16 values that fit behind offset 22
constexpr size_t kMaxTextBytes = 482;  // bytes that fit behind offset 30

#pragma pack(push, 1)

// The 14 bytes every message starts with.
struct MessageHeader {
  uint16_t channel;
  uint16_t code;
  uint8_t deviceAddress[4];  // IPv4 of the Modbus TCP device, first octet first
  uint8_t reserved[4];       // carried unchanged
  uint16_t result;           // library result code of a failed transaction
};

// Code 1: open a serial or TCP channel, or dial on channel 0.
struct OpenRequest {
  MessageHeader header;
  uint16_t timeoutMs;
  uint16_t protocol;      // serial: 0 RTU, other ASCII; dial: the library's framing
  uint16_t baudCode;      // 0..13, see baudRateFromCode
  uint16_t parityCode;    // 0 odd, 1 even, other none
  uint16_t dataBits;      // low byte used
  uint16_t stopBitsCode;  // 0 one, 1 one and a half, other two
  uint16_t rtsCtsFlow;
  uint16_t dtrDsrFlow;
  char phoneNumber[kPhoneNumberBytes];
  uint8_t rtsOnDelayMs;
  uint8_t rtsOffDelayMs;
  uint8_t unused[430];
};

// Codes 4 and 7 and their replies.
struct DataRequest {
  MessageHeader header;
  uint16_t node;
  uint32_t registerNumber;  // five-digit Modbus numbering
  uint16_t count;
  uint16_t values[kMaxValues];
};

// Codes 10 and 16 (Text) and their replies 11 and 17 (ReplyText).
struct TextRequest {
  MessageHeader header;
  uint8_t unused14[6];
  uint16_t replyLength;
  uint8_t unused22[6];
  uint16_t textLength;
  uint8_t text[kMaxTextBytes];  // request text, replaced by the reply text
};

// One message. `bytes` comes first so that `MessageRecord{}` zero-fills all 512 bytes.
union MessageRecord {
  uint8_t bytes[kMessageBytes];
  MessageHeader header;
  OpenRequest open;
  DataRequest data;
  TextRequest text;
};

#pragma pack(pop)

static_assert(sizeof(MessageHeader) == 14);
static_assert(offsetof(MessageHeader, code) == 2);
static_assert(offsetof(MessageHeader, deviceAddress) == 4);
static_assert(offsetof(MessageHeader, reserved) == 8);
static_assert(offsetof(MessageHeader, result) == 12);

static_assert(sizeof(OpenRequest) == kMessageBytes);
static_assert(offsetof(OpenRequest, timeoutMs) == 14);
static_assert(offsetof(OpenRequest, protocol) == 16);
static_assert(offsetof(OpenRequest, baudCode) == 18);
static_assert(offsetof(OpenRequest, parityCode) == 20);
static_assert(offsetof(OpenRequest, dataBits) == 22);
static_assert(offsetof(OpenRequest, stopBitsCode) == 24);
static_assert(offsetof(OpenRequest, rtsCtsFlow) == 26);
static_assert(offsetof(OpenRequest, dtrDsrFlow) == 28);
static_assert(offsetof(OpenRequest, phoneNumber) == 30);
static_assert(offsetof(OpenRequest, rtsOnDelayMs) == 80);
static_assert(offsetof(OpenRequest, rtsOffDelayMs) == 81);

static_assert(sizeof(DataRequest) == kMessageBytes);
static_assert(offsetof(DataRequest, node) == 14);
static_assert(offsetof(DataRequest, registerNumber) == 16);
static_assert(offsetof(DataRequest, count) == 20);
static_assert(offsetof(DataRequest, values) == 22);

static_assert(sizeof(TextRequest) == kMessageBytes);
static_assert(offsetof(TextRequest, replyLength) == 20);
static_assert(offsetof(TextRequest, textLength) == 28);
static_assert(offsetof(TextRequest, text) == 30);

static_assert(sizeof(MessageRecord) == kMessageBytes);

// A failure reply of a serial channel whose port could not be opened says why, as text ending in
// NUL in the record's last kOpenFailureBytes ("no such device"); all zero when the reason is not
// known. The request's own bytes there are not carried back in such a reply.
constexpr size_t kOpenFailureBytes = 100;
constexpr size_t kOpenFailureOffset = kMessageBytes - kOpenFailureBytes;

constexpr size_t kValuesOffset = offsetof(DataRequest, values);
constexpr size_t kTextOffset = offsetof(TextRequest, text);

}  // namespace torvex::protocol
