// What the TCP client puts on the wire and takes from it, against a device played by the test:
// MBAP frames, the transaction counter, replies in pieces, transparent strings, function 22,
// and function 65 and Daniels long registers decoded as on a serial line.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/raw_tcp_peer.h"
#include "support/response_window.h"
#include "support/tcp_client.h"

namespace tcp_test {
namespace {

using namespace std::chrono_literals;

// Reads the transaction field from the first two bytes of a captured frame, e.g. bytes 0x05, 0x01
// give 0x0105.
uint16_t transactionOf(const Bytes& frame) {  // as the library counts it: low byte first
  return static_cast<uint16_t>(frame.at(0) | frame.at(1) << 8);
}

// Each test gets a fresh RawTcpPeer listening socket and a TcpClient made for its port; accept is
// called after the client exists, so the connection it picks up is the client's.
class TcpWireTest : public testing::Test {
 protected:
  void SetUp() override {
    client_ = std::make_unique<TcpClient>(peer_.port(), framing_);
    // A positive id means the connection record was made; every later library call takes it.
    ASSERT_GT(client_->id(), 0);
    ASSERT_TRUE(peer_.accept());
  }

  // Starts a read on its own thread and plays the device: the request frame is returned, the
  // reply is `answer(request)`.
  template <typename Answer>
  std::pair<Outcome, Bytes> exchange(const ModbusRequest& request, Answer answer) {
    Bytes seen;
    // The thread captures by reference and is joined before `seen` is returned.
    std::thread device([&] {
      seen = peer_.readFrame();
      // An empty frame means nothing arrived, so no reply is sent and the client's wait ends
      // without one; the empty request then fails the caller's size checks.
      if (!seen.empty()) answer(seen);
    });
    // PollMODBUS only starts the transaction; finish takes its start result and the expected value
    // count and waits for the outcome while the device thread answers.
    const Outcome outcome = client_->finish(PollMODBUS(client_->id(), &request), request.count);
    device.join();
    return {outcome, seen};
  }

  // Read when SetUp builds the client; the reconnect in the counter test builds without it.
  uint16_t framing_ = MB_FRAMING_RTU;
  RawTcpPeer peer_;
  std::unique_ptr<TcpClient> client_;
};

TEST_F(TcpWireTest, ReadRequestIsAnMbapFrameAndTheEchoedReplyIsTaken) {
  const auto [outcome, request] = exchange({1, 3, 1, 10}, [&](const Bytes& seen) {
    Bytes adu = {1, 3, 20};
    // Each register goes out as the pair 0x10, i, high byte first, so register 9 reads 0x1009.
    for (uint8_t i = 0; i < 10; ++i) adu.insert(adu.end(), {0x10, i});
    peer_.send(replyTo(seen, adu));
  });
  ASSERT_EQ(request.size(), 12U);
  // After the two transaction bytes: protocol 0, length 6 (unit, function and four bytes), unit 1,
  // function 3, start 0 for the request's start 1, count 10.
  EXPECT_EQ(Bytes(request.begin() + 2, request.end()),
            (Bytes{0, 0, 0, 6, 1, 3, 0, 0, 0, 0x0A}));
  ASSERT_TRUE(outcome.notified);
  EXPECT_EQ(outcome.status, MB_OK);
  EXPECT_EQ(outcome.values.at(9), 0x1009);
  // lParam counts the logged bytes: 12 sent, plus 29 received, which is the 23-byte reply ADU
  // (unit, function, byte count 20, twenty data bytes) behind six MBAP bytes.
  EXPECT_EQ(outcome.lParam, 12U + 29U);

  // The conversation in the log: the request as sent, then the reply as received.
  std::vector<uint16_t> log(outcome.lParam);
  // wParam is passed as where in the log to start; the call must copy every entry asked for.
  ASSERT_EQ(ReadDebugData(client_->id(), log.data(), static_cast<int32_t>(outcome.wParam),
                          static_cast<int32_t>(log.size())),
            static_cast<int32_t>(log.size()));
  EXPECT_EQ(log.front(), request.front());
  // Entry 12 is the reply's first byte, the echoed transaction low byte, logged 256 above the sent
  // one, which sets received bytes apart from sent ones.
  EXPECT_EQ(log.at(12), request.front() + 256U);
}

TEST_F(TcpWireTest, TransactionCounterGoesOnAcrossRequestsAndReconnects) {
  // replyTo wraps the one-register ADU for whichever request was seen.
  auto echoOneRegister = [&](const Bytes& seen) { peer_.send(replyTo(seen, {1, 3, 2, 0, 1})); };
  const Bytes first = exchange({1, 3, 1, 1}, echoOneRegister).second;
  const Bytes second = exchange({1, 3, 1, 1}, echoOneRegister).second;
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  // The cast keeps a wrap from 0xFFFF to 0 in the comparison.
  EXPECT_EQ(transactionOf(second), static_cast<uint16_t>(transactionOf(first) + 1));

  // The same record again: the counter is not reset by closing and connecting.
  const int32_t id = client_->id();
  // The old client is destroyed before a new one is made on the same port; the id check shows the
  // same record comes back.
  client_.reset();
  client_ = std::make_unique<TcpClient>(peer_.port());
  ASSERT_EQ(client_->id(), id);
  ASSERT_TRUE(peer_.accept());
  const Bytes third = exchange({1, 3, 1, 1}, echoOneRegister).second;
  ASSERT_FALSE(third.empty());
  EXPECT_EQ(transactionOf(third), static_cast<uint16_t>(transactionOf(second) + 1));
}

TEST_F(TcpWireTest, ReplyArrivingInPiecesIsTakenWhenWhole) {
  const auto [outcome, request] = exchange({1, 4, 1, 2}, [&](const Bytes& seen) {
    const Bytes reply = replyTo(seen, {1, 4, 4, 0x12, 0x34, 0x56, 0x78});
    // The 13-byte reply (six MBAP bytes and a seven-byte ADU) goes out as 5, 4 and 4 bytes, the
    // first piece ending inside the header; the pauses keep the pieces from arriving together.
    peer_.send(Bytes(reply.begin(), reply.begin() + 5));
    std::this_thread::sleep_for(100ms);
    peer_.send(Bytes(reply.begin() + 5, reply.begin() + 9));
    std::this_thread::sleep_for(100ms);
    peer_.send(Bytes(reply.begin() + 9, reply.end()));
  });
  ASSERT_TRUE(outcome.notified);
  EXPECT_EQ(outcome.status, MB_OK);
  EXPECT_EQ(outcome.values, (std::vector<uint16_t>{0x1234, 0x5678}));
}

TEST_F(TcpWireTest, WritesGoOutAsTheirPdus) {
  struct Case {
    const char* what;
    uint8_t function;
    std::vector<uint32_t> values;
    Bytes pdu;  // after the unit identifier
  };
  // Address 10 goes out as 0, 9. A coil value of 7 goes out as the on code 0xFF, 0. Nine coils
  // pack into two bytes, low bit first: values 0 and 7 set 0x81, value 8 sets 0x01. The register
  // 0x0203 goes out as 2, 3.
  const Case cases[] = {
      {"single coil on", 5, {7}, {5, 0, 9, 0xFF, 0}},
      {"single coil off", 5, {0}, {5, 0, 9, 0, 0}},
      {"single register", 6, {0xBEEF}, {6, 0, 9, 0xBE, 0xEF}},
      {"coils", 15, {1, 0, 0, 0, 0, 0, 0, 1, 1}, {15, 0, 9, 0, 9, 2, 0x81, 0x01}},
      {"registers", 16, {1, 0x0203}, {16, 0, 9, 0, 2, 4, 0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes seen;
    std::thread device([&] {
      seen = peer_.readFrame();
      const bool echo = c.function == 5 || c.function == 6;
      // Functions 5 and 6 are answered by echoing the request from its unit byte on; 15 and 16 by
      // the start and the count of values written.
      peer_.send(replyTo(seen, echo ? Bytes(seen.begin() + 6, seen.end())
                                    : Bytes{1, c.function, 0, 9, 0, static_cast<uint8_t>(c.values.size())}));
    });
    const Outcome outcome = client_->write(c.function, 10, c.values);
    device.join();
    ASSERT_GE(seen.size(), 7U);
    EXPECT_EQ(seen[6], 1);
    EXPECT_EQ(Bytes(seen.begin() + 7, seen.end()), c.pdu);
    // Byte 5 is the low byte of the length field: the unit byte plus the PDU.
    EXPECT_EQ(seen[5], c.pdu.size() + 1);
    EXPECT_EQ(outcome.status, MB_OK);
  }
}

TEST_F(TcpWireTest, MaskWriteIsRefusedAndTheConnectionStaysUsable) {
  const ModbusRequest mask{1, 22, 1, 2};
  const uint16_t masks[] = {0x00FF, 0x0100};
  // Refused before anything is sent, so the read exchange that follows meets only its own frame.
  EXPECT_EQ(WriteMODBUS(client_->id(), &mask, masks), MB_ERR_TCP_FUNCTION);
  const auto [outcome, request] =
      exchange({1, 3, 1, 1}, [&](const Bytes& seen) { peer_.send(replyTo(seen, {1, 3, 2, 0, 5})); });
  EXPECT_EQ(outcome.status, MB_OK);
  EXPECT_EQ(outcome.values.at(0), 5);
}

TEST_F(TcpWireTest, TransparentStringGoesOutWithoutItsCrcAndTheRawReplyComesBack) {
  const Bytes text = {1, 3, 0, 0, 0, 1, 0x84, 0x0A};  // an RTU request with its CRC
  Bytes seen;
  std::thread device([&] {
    seen = peer_.readFrame();
    peer_.send(replyTo(seen, {1, 3, 2, 0x00, 0x2A}));
  });
  const Outcome outcome = client_->transparent(text);
  device.join();
  // Six MBAP bytes plus six ADU bytes: the CRC is dropped and the length field counts the six
  // bytes left.
  ASSERT_EQ(seen.size(), 12U);
  EXPECT_EQ(Bytes(seen.begin() + 2, seen.begin() + 6), (Bytes{0, 0, 0, 6}));
  EXPECT_EQ(Bytes(seen.begin() + 6, seen.end()), Bytes(text.begin(), text.begin() + 6));
  ASSERT_TRUE(outcome.notified);
  // The reply comes back as the bare ADU, without its MBAP header.
  EXPECT_EQ(outcome.reply, (Bytes{1, 3, 2, 0x00, 0x2A}));
}

TEST_F(TcpWireTest, TransparentStringsThatDoNotFitAFrameAreRefused) {
  const Bytes tooShort = {1};
  const Bytes tooLong(521, 0x11);  // 519 bytes behind the header: one more than a frame holds
  // Both the one-byte and the 521-byte string are refused with MB_ERR_TCP_SEND.
  for (const Bytes& text : {tooShort, tooLong}) {
    EXPECT_EQ(WriteTransparentString(client_->id(), static_cast<uint16_t>(text.size()), text.data()),
              MB_ERR_TCP_SEND);
  }
  const Bytes longest(520, 0x11);
  Bytes seen;
  // The device only reads; the send's result does not wait for a reply.
  std::thread device([&] { seen = peer_.readFrame(); });
  EXPECT_EQ(WriteTransparentString(client_->id(), static_cast<uint16_t>(longest.size()),
                                   longest.data()),
            MB_OK);
  device.join();
  // 520 bytes less the two CRC bytes is 518, plus six MBAP bytes gives 524.
  EXPECT_EQ(seen.size(), 524U);
}

// Function 65 and the long registers of the Daniels framings give the same values over TCP as
// the same reply does over a serial line.
struct DecodeCase {
  const char* name;
  uint16_t framing;
  ModbusRequest request;
  Bytes replyAdu;
  size_t values;  // 16-bit values to compare
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class TcpDecodeTest : public testing::TestWithParam<DecodeCase> {};

// Runs the case over a pseudo-terminal serial connection: the poll starts, the request must show
// on the port within 5000 ms, the reply goes back with its CRC, and the window must signal the end
// before the values are fetched.
std::vector<uint16_t> overSerial(const DecodeCase& c) {
  brennix_test::PtyPort port(3);
  brennix_test::ResponseWindow window;
  brennix_test::ScopedConnection connection(port, c.framing, 1000, &window);
  EXPECT_GT(connection.id(), 0);
  EXPECT_EQ(PollMODBUS(connection.id(), &c.request), MB_OK);
  EXPECT_FALSE(port.read(8, 5000).empty());
  port.write(brennix_test::withCrc(c.replyAdu));
  EXPECT_TRUE(window.wait());
  std::vector<uint16_t> values(c.values);
  EXPECT_EQ(MODBUSResponse(connection.id(), nullptr, values.data(),
                           static_cast<uint16_t>(values.size())),
            MB_OK);
  return values;
}

// The same exchange over TCP, with a thread playing the device and replying with the same ADU
// wrapped for the request.
std::vector<uint16_t> overTcp(const DecodeCase& c) {
  RawTcpPeer peer;
  TcpClient client(peer.port(), c.framing);
  EXPECT_GT(client.id(), 0);
  EXPECT_TRUE(peer.accept());
  std::thread device([&] { peer.send(replyTo(peer.readFrame(), c.replyAdu)); });
  const Outcome outcome =
      client.finish(PollMODBUS(client.id(), &c.request), static_cast<uint16_t>(c.values));
  device.join();
  EXPECT_EQ(outcome.status, MB_OK);
  return outcome.values;
}

TEST_P(TcpDecodeTest, GivesTheSerialValues) {
  const DecodeCase& c = GetParam();
  const std::vector<uint16_t> serial = overSerial(c);
  EXPECT_EQ(overTcp(c), serial);
  // Both paths agreeing on all zeros would prove nothing about decoding, so that result is
  // rejected.
  EXPECT_NE(serial, std::vector<uint16_t>(c.values, 0));
}

// In both cases two registers are asked for and eight data bytes come back, so four 16-bit values
// are compared.
INSTANTIATE_TEST_SUITE_P(
    TcpDecode, TcpDecodeTest,
    testing::Values(
        DecodeCase{"Function65", MB_FRAMING_RTU, {1, 65, 1, 2},
                   {1, 65, 8, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, 4},
        DecodeCase{"DanielsLongRegisters", MB_FRAMING_DANIELS_RTU, {1, 3, 5001, 2},
                   {1, 3, 8, 0x00, 0x01, 0x86, 0xA0, 0xFF, 0xFF, 0xFF, 0xFE}, 4}),
    [](const testing::TestParamInfo<DecodeCase>& p) { return p.param.name; });

}  // namespace
}  // namespace tcp_test
