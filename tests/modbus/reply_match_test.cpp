// A reply is taken only when it answers the request it is taken for: a scripted slave answers
// with replies of the right length and checksum that belong to another request (another
// function, byte count, address, value, count or masks, or the late echo of an earlier write),
// through the exported calls, in the four serial framings over a pseudo-terminal and over
// Modbus TCP on loopback. Bytes left on the line from before a request never count as its reply.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brennix/brennix.h"
#include "codec/codec.h"
#include "support/raw_tcp_peer.h"
#include "support/response_window.h"
#include "support/tcp_client.h"

namespace brennix_test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kSerialTimeoutMs = 300;  // an exception reply is taken after the full wait
constexpr int32_t kTcpTimeoutMs = 1000;

bool isDaniels(uint16_t framing) {
  return framing == MB_FRAMING_DANIELS_RTU || framing == MB_FRAMING_DANIELS_ASCII;
}

bool isAscii(uint16_t framing) {
  return framing == MB_FRAMING_ASCII || framing == MB_FRAMING_DANIELS_ASCII;
}

// A reply ADU in a serial framing's wire form.
Bytes sealed(uint16_t framing, Bytes adu) {
  if (!isAscii(framing)) return withCrc(std::move(adu));
  adu.push_back(brennix::codec::lrc(adu.data(), adu.size()));
  static const char kDigits[] = "0123456789ABCDEF";
  Bytes frame{':'};
  for (uint8_t b : adu) {
    frame.push_back(static_cast<uint8_t>(kDigits[b >> 4]));
    frame.push_back(static_cast<uint8_t>(kDigits[b & 15]));
  }
  frame.push_back('\r');
  frame.push_back('\n');
  return frame;
}

// One connection and the slave at its other end, which takes each request off the line and
// answers it with the ADU the test gives.
class ScriptedLink {
 public:
  virtual ~ScriptedLink() = default;
  virtual int32_t id() const = 0;
  virtual void answer(const Bytes& adu) = 0;
  // The response message of the transaction; false when none came.
  virtual bool ended() = 0;
};

class SerialLink : public ScriptedLink {
 public:
  explicit SerialLink(uint16_t framing)
      : framing_(framing), connection_(port_, framing, kSerialTimeoutMs, &window_) {}
  int32_t id() const override { return connection_.id(); }
  void answer(const Bytes& adu) override {
    // The request goes out once the pause after the previous transaction is over; it is
    // written whole, so a short silence ends it.
    EXPECT_FALSE(port_.read(1, 5000).empty()) << "no request";
    port_.readUntilQuiet(50);
    port_.write(sealed(framing_, adu));
  }
  bool ended() override { return window_.wait().has_value(); }

  PtyPort& port() { return port_; }
  uint16_t framing() const { return framing_; }

 private:
  uint16_t framing_;
  PtyPort port_{1};
  ResponseWindow window_;
  ScopedConnection connection_;
};

class TcpLink : public ScriptedLink {
 public:
  TcpLink() : client_(peer_.port(), MB_FRAMING_RTU, kTcpTimeoutMs) {
    EXPECT_TRUE(peer_.accept());
  }
  int32_t id() const override { return client_.id(); }
  void answer(const Bytes& adu) override {
    const Bytes request = peer_.readFrame();
    ASSERT_FALSE(request.empty()) << "no request";
    peer_.send(tcp_test::replyTo(request, adu));
  }
  bool ended() override { return client_.await(tcp_test::kResponseMessage, 10000).has_value(); }

 private:
  tcp_test::RawTcpPeer peer_;
  tcp_test::TcpClient client_;
};

struct Transport {
  const char* name;
  uint16_t framing;
  bool tcp;
};

const Transport kTransports[] = {
    {"Rtu", MB_FRAMING_RTU, false},
    {"Ascii", MB_FRAMING_ASCII, false},
    {"DanielsRtu", MB_FRAMING_DANIELS_RTU, false},
    {"DanielsAscii", MB_FRAMING_DANIELS_ASCII, false},
    {"Tcp", MB_FRAMING_RTU, true},
};

std::unique_ptr<ScriptedLink> open(const Transport& transport) {
  if (transport.tcp) return std::make_unique<TcpLink>();
  return std::make_unique<SerialLink>(transport.framing);
}

// Starts the request: a read, or a write of `values` (handed over 4 bytes each in the Daniels
// framings, as callers do).
int32_t start(int32_t id, uint16_t framing, const ModbusRequest& request,
              const std::vector<uint16_t>& values) {
  if (values.empty()) return PollMODBUS(id, &request);
  Bytes bytes;
  for (uint16_t value : values) {
    const uint32_t wide = value;
    const auto* raw = reinterpret_cast<const uint8_t*>(&wide);
    bytes.insert(bytes.end(), raw, raw + (isDaniels(framing) ? 4 : 2));
  }
  return WriteMODBUS(id, &request, bytes.data());
}

struct ReplyCase {
  const char* name;
  ModbusRequest request;
  std::vector<uint16_t> values;  // a write's values; empty for a read
  Bytes reply;                   // the reply ADU
  int32_t status;
  bool serialOnly = false;  // function 22 is not carried over TCP
};

const ReplyCase kReplyCases[] = {
    {"read answered", {1, 3, 1, 2}, {}, {1, 3, 4, 0, 7, 0, 8}, MB_OK},
    {"read answered for function 4", {1, 3, 1, 2}, {}, {1, 4, 4, 0, 7, 0, 8},
     MB_ERR_REPLY_MISMATCH},
    {"read whose byte count says 0xFF", {1, 3, 1, 2}, {}, {1, 3, 0xFF, 0, 7, 0, 8},
     MB_ERR_REPLY_MISMATCH},
    {"read whose byte count says 2 of 4", {1, 3, 1, 2}, {}, {1, 3, 2, 0, 7, 0, 8},
     MB_ERR_REPLY_MISMATCH},
    {"coil read of another byte count", {1, 1, 1, 9}, {}, {1, 1, 1, 0xFF, 1},
     MB_ERR_REPLY_MISMATCH},
    {"exception to the function", {1, 3, 1, 2}, {}, {1, 0x83, 2}, 2},
    {"exception to another function", {1, 3, 1, 2}, {}, {1, 0x84, 2}, MB_ERR_REPLY_MISMATCH},
    {"write 6 echoed", {1, 6, 11, 1}, {0x1234}, {1, 6, 0, 10, 0x12, 0x34}, MB_OK},
    {"write 6 of register 11 answered by the late echo of register 10", {1, 6, 11, 1}, {0x1234},
     {1, 6, 0, 9, 0x12, 0x34}, MB_ERR_REPLY_MISMATCH},
    {"write 6 echo of another value", {1, 6, 11, 1}, {0x1234}, {1, 6, 0, 10, 0x43, 0x21},
     MB_ERR_REPLY_MISMATCH},
    {"write 6 answered for function 16", {1, 6, 11, 1}, {0x1234}, {1, 16, 0, 10, 0, 1},
     MB_ERR_REPLY_MISMATCH},
    {"write 5 echo of the coil off", {1, 5, 1, 1}, {1}, {1, 5, 0, 0, 0, 0},
     MB_ERR_REPLY_MISMATCH},
    {"write 15 echoed", {1, 15, 1, 9}, {1, 0, 1, 0, 1, 0, 1, 0, 1}, {1, 15, 0, 0, 0, 9}, MB_OK},
    {"write 15 echo of another address", {1, 15, 1, 9}, {1, 0, 1, 0, 1, 0, 1, 0, 1},
     {1, 15, 0, 1, 0, 9}, MB_ERR_REPLY_MISMATCH},
    {"write 16 echoed", {1, 16, 1, 2}, {1, 2}, {1, 16, 0, 0, 0, 2}, MB_OK},
    {"write 16 echo of another count", {1, 16, 1, 2}, {1, 2}, {1, 16, 0, 0, 0, 3},
     MB_ERR_REPLY_MISMATCH},
    {"mask write echo of another OR mask", {1, 22, 1, 2}, {0x00F2, 0x0025},
     {1, 22, 0, 0, 0, 0xF2, 0, 0x26}, MB_ERR_REPLY_MISMATCH, true},
    {"mask write echo of another AND mask", {1, 22, 1, 2}, {0x00F2, 0x0025},
     {1, 22, 0, 0, 0, 0xF3, 0, 0x25}, MB_ERR_REPLY_MISMATCH, true},
};

class ReplyMatchTest : public testing::TestWithParam<Transport> {};

TEST_P(ReplyMatchTest, OnlyTheReplyToTheRequestIsTaken) {
  const Transport& transport = GetParam();
  const std::unique_ptr<ScriptedLink> link = open(transport);
  ASSERT_GT(link->id(), 0);
  for (const ReplyCase& c : kReplyCases) {
    if (c.serialOnly && transport.tcp) continue;
    ASSERT_EQ(start(link->id(), transport.framing, c.request, c.values), MB_OK) << c.name;
    link->answer(c.reply);
    ASSERT_TRUE(link->ended()) << c.name;
    uint16_t values[2] = {0xAAAA, 0xAAAA};
    EXPECT_EQ(MODBUSResponse(link->id(), nullptr, values, 2), c.status) << c.name;
    if (c.request.function == 3 && c.status == MB_OK) {
      EXPECT_EQ(values[0], 7) << c.name;
      EXPECT_EQ(values[1], 8) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, ReplyMatchTest, testing::ValuesIn(kTransports),
                         [](const testing::TestParamInfo<Transport>& param) {
                           return std::string(param.param.name);
                         });

// Long registers (register 5001 and up in a Daniels framing) are counted 4 bytes each: a reply
// of the right length whose byte count says 2 bytes each answers another request.
TEST(DanielsReplyMatch, LongRegistersAreCountedFourBytesEach) {
  for (const uint16_t framing : {MB_FRAMING_DANIELS_RTU, MB_FRAMING_DANIELS_ASCII}) {
    SerialLink link(framing);
    const ModbusRequest read{1, 3, 5001, 2};
    struct Case {
      uint8_t byteCount;
      int32_t status;
    } const cases[] = {{8, MB_OK}, {4, MB_ERR_REPLY_MISMATCH}, {0xFF, MB_ERR_REPLY_MISMATCH}};
    for (const Case& c : cases) {
      ASSERT_EQ(PollMODBUS(link.id(), &read), MB_OK);
      link.answer({1, 3, c.byteCount, 0, 1, 0, 2, 0, 3, 0, 4});
      ASSERT_TRUE(link.ended());
      uint32_t values[2] = {};
      EXPECT_EQ(MODBUSResponse(link.id(), nullptr, values, 4), c.status)
          << "framing " << framing << ", byte count " << int(c.byteCount);
      if (c.status == MB_OK) {
        EXPECT_EQ(values[0], 0x00010002U);
        EXPECT_EQ(values[1], 0x00030004U);
      }
    }
  }
}

// The late echo of an earlier write waits on the line when the next write starts: it is
// discarded before the request goes out, and the write's own echo is taken.
TEST(StaleReplyOnTheLine, IsDiscardedBeforeTheRequestIsSent) {
  for (const uint16_t framing : {MB_FRAMING_RTU, MB_FRAMING_ASCII}) {
    SerialLink link(framing);
    const Bytes lateEcho = sealed(framing, {1, 6, 0, 9, 0x12, 0x34});
    link.port().write(lateEcho);
    ASSERT_TRUE(link.port().awaitTerminalInput(5000));
    const ModbusRequest write{1, 6, 11, 1};
    ASSERT_EQ(start(link.id(), framing, write, {0x1234}), MB_OK);
    link.answer({1, 6, 0, 10, 0x12, 0x34});
    ASSERT_TRUE(link.ended());
    EXPECT_EQ(MODBUSResponse(link.id(), nullptr, nullptr, 0), MB_OK) << "framing " << framing;
  }
}

}  // namespace
}  // namespace brennix_test
