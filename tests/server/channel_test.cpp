// The channel logic against a scripted library: queueing, function codes, replies, framing,
// refusals of bad input, the modem dial flow and the settings-dialog reconnect.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fake_library.h"
#include "server/core/modbus_channel.h"
#include "server/protocol/message_access.h"

namespace torvex {
namespace {

namespace code = protocol::code;
using protocol::MessageRecord;
using test::FakeLibrary;

// Handle that FakeHost::mainWindow reports; the dial test expects the channel to hand this same
// window to the library's dial call.
constexpr platform::WindowHandle kMainWindow = 77;
constexpr platform::WindowHandle kClient = 5001;
// The only handle that FakeHost::clientAlive reports as dead, so queued requests from it are
// dropped when their turn comes, while kClient and kClient + 1 stay alive.
constexpr platform::WindowHandle kDeadClient = 6001;

// One reply that the channel handed to the host, kept together with the client it was addressed
// to, so tests can check both the order of replies and who got each one.
struct Posted {
  MessageRecord message;
  platform::WindowHandle client;
};

// Host double that records instead of delivering. postToClient always succeeds and appends to
// posted, channelChanged only counts its calls, and clientAlive is false for kDeadClient alone.
class FakeHost : public ChannelHost {
 public:
  std::vector<Posted> posted;
  int changes = 0;
  platform::WindowHandle mainWindow() const override { return kMainWindow; }
  bool postToClient(const MessageRecord& message, platform::WindowHandle client) override {
    posted.push_back({message, client});
    return true;
  }
  void channelChanged(int) override { ++changes; }
  bool clientAlive(platform::WindowHandle client) const override { return client != kDeadClient; }
};

// A request with recognisable bytes everywhere the server is not meant to write.
MessageRecord request(uint16_t channel, uint16_t requestCode) {
  MessageRecord message;
  // Fills every byte with i * 7, truncated to 8 bits, before the header is set. A byte the channel
  // should leave alone then still shows this pattern in the reply, and the memcmp checks and the
  // text[100] check compare against it.
  for (size_t i = 0; i < sizeof message.bytes; ++i) message.bytes[i] = static_cast<uint8_t>(i * 7);
  message.header.channel = channel;
  message.header.code = requestCode;
  return message;
}

MessageRecord readRequest(uint16_t channel, uint32_t registerNumber, uint16_t count) {
  MessageRecord message = request(channel, code::kRead);
  // Register numbers are given in 4xxxx form. The read test shows the channel turning 40001 into
  // start register 1 for the library, and the write test turns 40010 into 10.
  message.data.node = 1;
  message.data.registerNumber = registerNumber;
  message.data.count = count;
  return message;
}

MessageRecord textRequest(uint16_t channel, uint16_t requestCode, std::vector<uint8_t> text) {
  MessageRecord message = request(channel, requestCode);
  // The EXPECT records a failure if setRequestText refuses the text, but the message is still
  // returned, so the test goes on with an unchanged text field.
  EXPECT_TRUE(protocol::setRequestText(message, text));
  return message;
}

class ChannelTest : public ::testing::Test {
 protected:
  FakeLibrary library;
  FakeHost host;
  // Declared after library and host, so both are already constructed when com1 takes them by
  // reference. Moving this member above them would hand the channel unconstructed objects.
  CModbusChannel com1{1, library, host};

  void notify(CModbusChannel& channel) {
    // Marks the library idle first. A notification that arrives while the library is still busy is
    // not taken as the transaction's end, as the busy-library test shows, so onLibraryResponse
    // alone would not complete anything.
    library.finishTransaction();
    channel.onLibraryResponse(0, 0);
  }
};

TEST_F(ChannelTest, ReadConnectsPollsAndRepliesWithOnlyTheValuesAskedFor) {
  const MessageRecord sent = readRequest(1, 40001, 3);
  com1.enqueue(sent, kClient);

  // An idle channel starts at once on enqueue: it connects with the default RTU settings, installs
  // its hook and polls, all inside the enqueue call.
  EXPECT_EQ(library.calls, (std::vector<std::string>{"connectRtu", "hook", "poll"}));
  EXPECT_EQ(library.lastPort, 1);
  EXPECT_EQ(library.lastTimeout, 1000);
  EXPECT_EQ(library.lastSettings.baudRate, 9600u);
  EXPECT_EQ(library.hooks, (std::vector<uint32_t>{0x0466}));
  // Function 3 is the Modbus read of holding registers, and register 40001 goes out as start
  // register 1.
  EXPECT_EQ(library.lastRequest.function, 3);
  EXPECT_EQ(library.lastRequest.startRegister, 1);
  EXPECT_EQ(library.lastRequest.count, 3);
  EXPECT_TRUE(com1.inFlight());
  EXPECT_EQ(com1.sentCount(), 1u);
  EXPECT_TRUE(host.posted.empty());

  // The library returns five values, but the request asked for 3, so only 11, 22 and 33 may reach
  // the reply.
  library.responseValues = {11, 22, 33, 44, 55};
  notify(com1);

  ASSERT_EQ(host.posted.size(), 1u);
  const MessageRecord& reply = host.posted[0].message;
  EXPECT_EQ(host.posted[0].client, kClient);
  EXPECT_EQ(reply.header.code, code::kReadDone);
  EXPECT_EQ(reply.header.result, 0);
  EXPECT_EQ(protocol::values(reply), (std::vector<uint16_t>{11, 22, 33}));
  // Every byte but Code, Result and the three values comes back as sent.
  MessageRecord expected = sent;
  expected.header.code = code::kReadDone;
  expected.header.result = 0;
  expected.data.values[0] = 11;
  expected.data.values[1] = 22;
  expected.data.values[2] = 33;
  EXPECT_EQ(std::memcmp(reply.bytes, expected.bytes, sizeof expected.bytes), 0);
  EXPECT_FALSE(com1.inFlight());
  EXPECT_EQ(com1.receivedCount(), 1u);
  EXPECT_NE(com1.lastTime(), 0);
  EXPECT_EQ(com1.lastClient(), kClient);
}

TEST_F(ChannelTest, WriteSendsTheValuesAndCarriesThemBackUnchanged) {
  MessageRecord sent = request(1, code::kWrite);
  sent.data.node = 1;
  sent.data.registerNumber = 40010;
  const std::vector<uint16_t> values = {7, 8};
  ASSERT_TRUE(protocol::setValues(sent, values));
  com1.enqueue(sent, kClient);
  // Function 16 is the Modbus write of multiple registers; 40010 becomes start register 10, and
  // the two values reach the library unchanged.
  EXPECT_EQ(library.lastRequest.function, 16);
  EXPECT_EQ(library.lastRequest.startRegister, 10);
  EXPECT_EQ(library.lastWritten, values);

  notify(com1);
  ASSERT_EQ(host.posted.size(), 1u);
  MessageRecord expected = sent;
  expected.header.code = code::kWriteDone;
  expected.header.result = 0;
  EXPECT_EQ(std::memcmp(host.posted[0].message.bytes, expected.bytes, sizeof expected.bytes), 0);
}

TEST_F(ChannelTest, FailedTransactionRepliesWithTheLibraryCode) {
  com1.enqueue(readRequest(1, 40001, 1), kClient);
  // The library's error code is copied into the reply's result field, and the reply code switches
  // from done to failed.
  library.responseResult = MB_ERR_TIMEOUT;
  notify(com1);
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted[0].message.header.code, code::kReadFailed);
  EXPECT_EQ(host.posted[0].message.header.result, MB_ERR_TIMEOUT);
}

TEST_F(ChannelTest, SecondRequestStartsOnlyAfterTheFirstHasEnded) {
  com1.enqueue(readRequest(1, 40001, 1), kClient);
  com1.enqueue(readRequest(1, 40002, 1), kClient + 1);
  // Only one poll is made while the first request is still in flight. queued() counts that
  // in-flight request too, so two requests give 2.
  EXPECT_EQ(library.count("poll"), 1u);
  EXPECT_EQ(com1.queued(), 2u);

  notify(com1);
  // Ending the first transaction both answers its client and starts the second, which goes out as
  // start register 2.
  EXPECT_EQ(library.count("poll"), 2u);
  EXPECT_EQ(library.lastRequest.startRegister, 2);
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted[0].client, kClient);

  notify(com1);
  ASSERT_EQ(host.posted.size(), 2u);
  EXPECT_EQ(host.posted[1].client, kClient + 1);
  EXPECT_EQ(com1.queued(), 0u);
}

TEST_F(ChannelTest, RefusalAtTheStartRepliesAtOnceAndTheQueueMovesOn) {
  com1.enqueue(readRequest(1, 40001, 1), kClient);
  com1.enqueue(readRequest(1, 40002, 1), kClient);
  // Set after the first request has already started, so only the second is refused. Its failure is
  // posted at once, sentCount stays 1 and nothing is left in flight.
  library.startResult = MB_ERR_COUNT;
  notify(com1);  // the first ends; the second is refused at once
  ASSERT_EQ(host.posted.size(), 2u);
  EXPECT_EQ(host.posted[1].message.header.code, code::kReadFailed);
  EXPECT_EQ(host.posted[1].message.header.result, MB_ERR_COUNT);
  EXPECT_EQ(com1.sentCount(), 1u);
  EXPECT_FALSE(com1.inFlight());
  EXPECT_EQ(com1.queued(), 0u);
}

TEST_F(ChannelTest, UnknownCodesAndHangUpAreDiscardedWithoutReply) {
  com1.enqueue(readRequest(1, 40001, 1), kClient);  // opens the connection
  notify(com1);
  host.posted.clear();
  // Code 99 matches no request type, so it is dropped without a reply. The hang-up closes
  // connection 1, which the first read had opened, and also sends no reply.
  com1.enqueue(request(1, 99), kClient);
  com1.enqueue(request(1, code::kHangUp), kClient);
  EXPECT_TRUE(host.posted.empty());
  EXPECT_EQ(library.closed, (std::vector<int32_t>{1}));
  EXPECT_EQ(com1.handle(), -1);
  EXPECT_EQ(com1.queued(), 0u);
}

// A port that fails under its connection (adapter pulled) is closed at once. Requests answer
// "port lost" while the device stays away, without a transaction; once it is back the next
// request opens it again. The failure may come at the start of a transaction or at its end.
struct PortLostCase {
  // Name used to label the parameterised test case.
  const char* name;
  // True when the port loss is reported by the transaction start, false when it is reported by the
  // transaction's completion.
  bool atStart;
};

class PortLostTest : public ChannelTest, public ::testing::WithParamInterface<PortLostCase> {};

TEST_P(PortLostTest, ClosesTheConnectionAnswersPortLostAndReopensWhenTheDeviceIsBack) {
  com1.enqueue(readRequest(1, 40001, 1), kClient);
  notify(com1);
  const int32_t first = com1.handle();
  ASSERT_NE(first, -1);

  if (GetParam().atStart) {
    // The start of the second read fails, so no notify is needed: the refusal is posted during
    // enqueue.
    library.startResult = MB_ERR_PORT_LOST;
    com1.enqueue(readRequest(1, 40001, 1), kClient);
  } else {
    com1.enqueue(readRequest(1, 40001, 1), kClient);
    library.responseResult = MB_ERR_PORT_LOST;
    notify(com1);
  }
  // Both results are reset so that the later connects and transactions in this test succeed unless
  // connectFails says otherwise.
  library.startResult = MB_OK;
  library.responseResult = MB_OK;
  ASSERT_EQ(host.posted.size(), 2u);
  EXPECT_EQ(host.posted[1].message.header.code, code::kReadFailed);
  EXPECT_EQ(host.posted[1].message.header.result, MB_ERR_PORT_LOST);
  EXPECT_EQ(library.closed, (std::vector<int32_t>{first}));
  EXPECT_EQ(com1.handle(), -1);
  // portLost stays true while the handle is -1. The next requests then answer with the port-lost
  // code instead of the generic unknown-connection code.
  EXPECT_TRUE(com1.portLost());

  library.connectFails = true;  // the device is still away
  const size_t polls = library.count("poll");
  com1.enqueue(readRequest(1, 40001, 1), kClient);
  ASSERT_EQ(host.posted.size(), 3u);
  EXPECT_EQ(host.posted[2].message.header.code, code::kReadFailed);
  EXPECT_EQ(host.posted[2].message.header.result, MB_ERR_PORT_LOST);
  // Since the reconnect fails, the request is answered without polling: the poll count is
  // unchanged and nothing is in flight.
  EXPECT_EQ(library.count("poll"), polls);
  EXPECT_FALSE(com1.inFlight());

  library.connectFails = false;  // plugged in again
  com1.enqueue(readRequest(1, 40001, 1), kClient);
  // A successful reconnect happens inside enqueue and clears portLost before the transaction
  // completes.
  EXPECT_NE(com1.handle(), -1);
  EXPECT_FALSE(com1.portLost());
  notify(com1);
  ASSERT_EQ(host.posted.size(), 4u);
  EXPECT_EQ(host.posted[3].message.header.code, code::kReadDone);
}

INSTANTIATE_TEST_SUITE_P(Cases, PortLostTest,
                         ::testing::Values(PortLostCase{"AtTheStart", true},
                                           PortLostCase{"AtTheEnd", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A serial port that does not open says why in the failure reply, to an open request and to a
// transaction alike; the transaction keeps the library's code for an unknown connection.
TEST_F(ChannelTest, PortThatDoesNotOpenSaysWhyInTheReply) {
  library.connectFails = true;
  // The reason text reported by the library travels to the client in both failure replies, through
  // protocol::openFailure.
  library.connectFailureReason = "permission denied (join the dialout group)";
  MessageRecord open = request(1, code::kOpen);
  open.open.timeoutMs = 1000;
  com1.enqueue(open, kClient);
  com1.enqueue(readRequest(1, 40001, 1), kClient);
  ASSERT_EQ(host.posted.size(), 2u);
  EXPECT_EQ(host.posted[0].message.header.code, code::kOpenFailed);
  EXPECT_EQ(protocol::openFailure(host.posted[0].message), library.connectFailureReason);
  EXPECT_EQ(host.posted[1].message.header.code, code::kReadFailed);
  // A transaction with no connection fails with MB_ERR_INVALID_ID, the same code the modem channel
  // gives when nothing was dialed.
  EXPECT_EQ(host.posted[1].message.header.result, MB_ERR_INVALID_ID);
  EXPECT_EQ(protocol::openFailure(host.posted[1].message), library.connectFailureReason);

  library.connectFails = false;
  com1.enqueue(readRequest(1, 40001, 1), kClient);
  notify(com1);
  ASSERT_EQ(host.posted.size(), 3u);
  EXPECT_EQ(host.posted[2].message.header.code, code::kReadDone);
}

// An open serial port is given back once no transaction has run on it for the idle time, never
// while one runs or waits; the next request opens it again with the same settings.
TEST_F(ChannelTest, IdlePortIsClosedOnlyWhenNothingRunsAndReopensOnTheNextRequest) {
  using Clock = CModbusChannel::Clock;
  const auto idle = std::chrono::seconds(10);
  com1.enqueue(readRequest(1, 40001, 1), kClient);
  com1.enqueue(readRequest(1, 40002, 1), kClient);
  // Returns false and keeps the port while a transaction is in flight, even an hour later.
  EXPECT_FALSE(com1.closeIfIdle(Clock::now() + std::chrono::hours(1), idle));  // in flight
  notify(com1);
  notify(com1);
  const auto ended = Clock::now();
  // Five seconds after the last transaction ended is still inside the 10 s idle time, so the port
  // stays open. At 11 s it is past the idle time and gets closed.
  EXPECT_FALSE(com1.closeIfIdle(ended + std::chrono::seconds(5), idle));
  EXPECT_NE(com1.handle(), -1);
  EXPECT_TRUE(com1.closeIfIdle(ended + std::chrono::seconds(11), idle));
  EXPECT_EQ(com1.handle(), -1);
  EXPECT_EQ(library.closed.size(), 1u);
  // Once the port is closed, closeIfIdle returns false, because there is nothing left to close.
  EXPECT_FALSE(com1.closeIfIdle(ended + std::chrono::seconds(30), idle));  // nothing to close

  com1.enqueue(readRequest(1, 40001, 1), kClient);
  EXPECT_NE(com1.handle(), -1);
  // The second connectRtu shows the next request reopening the port with the same serial settings.
  EXPECT_EQ(library.count("connectRtu"), 2u);
  notify(com1);
  EXPECT_EQ(host.posted.back().message.header.code, code::kReadDone);

  // A TCP channel keeps its connection however long it stays idle.
  CModbusChannel tcp(protocol::kTcpChannel, library, host);  // only serial ports are given back
  tcp.enqueue(readRequest(protocol::kTcpChannel, 40001, 1), kClient);
  notify(tcp);
  EXPECT_FALSE(tcp.closeIfIdle(Clock::now() + std::chrono::hours(1), idle));
}

// Requests of a client that has died are dropped before they start, without a reply.
TEST_F(ChannelTest, RequestsOfADeadClientAreDroppedWhenTheirTurnComes) {
  com1.enqueue(readRequest(1, 40001, 1), kClient);
  // Both requests from the dead client are discarded when they reach the head of the queue, with
  // no reply and no poll, so the request for 40004 is the one that starts next.
  com1.enqueue(readRequest(1, 40002, 1), kDeadClient);
  com1.enqueue(readRequest(1, 40003, 1), kDeadClient);
  com1.enqueue(readRequest(1, 40004, 1), kClient);
  notify(com1);
  EXPECT_EQ(com1.queued(), 1u);
  EXPECT_EQ(library.lastRequest.startRegister, 4);
  notify(com1);
  ASSERT_EQ(host.posted.size(), 2u);
  EXPECT_EQ(host.posted[1].message.data.registerNumber, 40004u);
  // Only the two live requests count as sent.
  EXPECT_EQ(com1.sentCount(), 2u);
}

TEST_F(ChannelTest, ReceivedCountGrowsOnEveryNotification) {
  // Notifications with no transaction still raise the received count, and they post nothing.
  com1.onLibraryResponse(0, 0);
  com1.onLibraryResponse(0, 0);
  EXPECT_EQ(com1.receivedCount(), 2u);
  EXPECT_TRUE(host.posted.empty());
  // resetCounters clears the received count and the last time.
  com1.resetCounters();
  EXPECT_EQ(com1.receivedCount(), 0u);
  EXPECT_EQ(com1.lastTime(), 0);
}

// A notification of a connection closed while its transaction ran must not end the
// transaction now running.
TEST_F(ChannelTest, NotificationWhileTheLibraryIsStillBusyIsNotTakenForTheEnd) {
  com1.enqueue(readRequest(1, 40001, 1), kClient);
  // The library has not been told to finish, so this notification is only counted. The read stays
  // in flight and is not answered.
  com1.onLibraryResponse(0, 0);  // library still busy
  EXPECT_TRUE(host.posted.empty());
  EXPECT_TRUE(com1.inFlight());
  EXPECT_EQ(com1.receivedCount(), 1u);
}

TEST_F(ChannelTest, SettingsChangeDuringATransactionAnswersItAndStartsTheNext) {
  com1.enqueue(readRequest(1, 40001, 1), kClient);
  com1.enqueue(readRequest(1, 40002, 1), kClient + 1);
  ChannelConfig ascii = defaultChannelConfig();
  ascii.isRtu = 0;
  // The new settings only take effect through reconnectWithNewSettings.
  com1.setConfig(ascii);
  // Answers the transaction in flight with a failure, closes connection 1, then connects again
  // with ASCII settings and starts the queued request.
  com1.reconnectWithNewSettings();

  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted[0].client, kClient);
  EXPECT_EQ(host.posted[0].message.header.code, code::kReadFailed);
  EXPECT_EQ(host.posted[0].message.header.result, MB_ERR_INVALID_ID);
  EXPECT_EQ(library.closed, (std::vector<int32_t>{1}));
  // The next request connects anew with the new settings.
  EXPECT_EQ(library.calls.back(), "poll");
  EXPECT_EQ(library.count("connectAscii"), 1u);
  EXPECT_TRUE(com1.inFlight());
  notify(com1);
  ASSERT_EQ(host.posted.size(), 2u);
  EXPECT_EQ(host.posted[1].client, kClient + 1);
}

TEST_F(ChannelTest, OpenRequestAppliesTheSettingsAndReportsTheConnect) {
  MessageRecord open = request(1, code::kOpen);
  open.open.timeoutMs = 300;
  // The test pins how the request codes are translated for the library: protocol 1 connects ASCII,
  // baud code 7 gives 19200, parity code 1 gives 2, dataBits 0x0107 gives 7, stop bits code 5
  // gives 2, and rtsCtsFlow 2 turns CTS flow on.
  open.open.protocol = 1;  // ASCII
  open.open.baudCode = 7;
  open.open.parityCode = 1;
  open.open.dataBits = 0x0107;
  open.open.stopBitsCode = 5;
  open.open.rtsCtsFlow = 2;
  open.open.dtrDsrFlow = 0;
  open.open.rtsOnDelayMs = 3;
  open.open.rtsOffDelayMs = 4;
  com1.enqueue(open, kClient);

  EXPECT_EQ(library.count("connectAscii"), 1u);
  EXPECT_EQ(library.lastTimeout, 300);
  EXPECT_EQ(library.lastSettings.baudRate, 19200u);
  EXPECT_EQ(library.lastSettings.parity, 2);
  EXPECT_EQ(library.lastSettings.dataBits, 7);
  EXPECT_EQ(library.lastSettings.stopBits, 2);
  EXPECT_EQ(library.lastSettings.ctsFlow, 1u);
  EXPECT_EQ(library.lastSettings.dsrFlow, 0u);
  EXPECT_EQ(library.lastSettings.rtsOnDelayMs, 3);
  EXPECT_EQ(library.lastSettings.rtsOffDelayMs, 4);
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted[0].message.header.code, code::kOpened);
  // An open request also changes the stored config, so later reconnects use ASCII.
  EXPECT_EQ(com1.config().isRtu, 0);
  // An open is answered at once and leaves nothing in flight.
  EXPECT_FALSE(com1.inFlight());

  library.connectFails = true;
  com1.enqueue(open, kClient);
  // A repeated open closes the current connection before it tries the new one, so a failed connect
  // leaves the channel with no connection.
  EXPECT_EQ(library.closed.size(), 1u);  // the open connection was closed first
  EXPECT_EQ(host.posted.back().message.header.code, code::kOpenFailed);
}

TEST_F(ChannelTest, TransparentStringGoesOutUnchangedAndTheAnswerComesBack) {
  const MessageRecord sent = textRequest(1, code::kTransparent, {0x01, 0x03, 0x00});
  com1.enqueue(sent, kClient);
  EXPECT_EQ(library.lastText, (std::vector<uint8_t>{0x01, 0x03, 0x00}));
  // The reply's text area holds only 100 bytes, so the 150-byte answer is cut to 100.
  library.transparentAnswer.assign(150, 0xAB);  // more than the 100 bytes a reply takes
  notify(com1);
  ASSERT_EQ(host.posted.size(), 1u);
  const MessageRecord& reply = host.posted[0].message;
  EXPECT_EQ(reply.header.code, code::kTransparentDone);
  EXPECT_EQ(reply.text.replyLength, 100);
  EXPECT_EQ(reply.text.text[99], 0xAB);
  // Bytes past the answer keep the request's pattern; nothing beyond byte 99 is overwritten.
  EXPECT_EQ(reply.text.text[100], sent.text.text[100]);
}

TEST_F(ChannelTest, FramedRtuAddsTheCrcAndReturnsTheAnswerAsReceived) {
  com1.enqueue(textRequest(1, code::kFramed, {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}), kClient);
  // For an RTU line the channel appends the two Modbus CRC bytes, so 6 bytes of request become 8
  // bytes on the line.
  EXPECT_EQ(library.lastText,
            (std::vector<uint8_t>{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}));
  library.transparentAnswer = {0x01, 0x03, 0x02, 0x00, 0x2A, 0x38, 0x5B};
  notify(com1);
  const MessageRecord& reply = host.posted.at(0).message;
  EXPECT_EQ(reply.header.code, code::kFramedDone);
  const auto text = protocol::replyText(reply);
  ASSERT_TRUE(text);
  // The answer comes back byte for byte, CRC included.
  EXPECT_EQ(std::vector<uint8_t>(text->begin(), text->end()), library.transparentAnswer);
}

// A framed request on an ASCII line goes out as ':', hex digits, LRC, CR LF; the answer is
// decoded back into bytes, or fails when it is shorter than a frame.
struct FramedAsciiCase {
  const char* name;
  std::vector<uint8_t> request;
  // Exact ASCII text expected on the line, from the colon to CR LF.
  std::string frameSent;
  // Raw text the fake library returns as the device's answer.
  std::string answer;
  uint16_t replyCode;
  // Left empty when the case expects success, so the result code is not compared.
  std::optional<uint16_t> result;         // checked for a failure
  std::optional<uint16_t> replyLength;    // checked for an answer
  // Compared byte by byte against the start of the reply's text.
  std::vector<uint8_t> textStart;         // the reply's first text bytes
};

class FramedAsciiTest : public ChannelTest, public ::testing::WithParamInterface<FramedAsciiCase> {};

TEST_P(FramedAsciiTest, SendsTheFrameAndTakesTheAnswer) {
  const FramedAsciiCase& c = GetParam();
  ChannelConfig ascii = defaultChannelConfig();
  ascii.isRtu = 0;
  com1.setConfig(ascii);
  com1.enqueue(textRequest(1, code::kFramed, c.request), kClient);
  EXPECT_EQ(std::string(library.lastText.begin(), library.lastText.end()), c.frameSent);

  library.transparentAnswer.assign(c.answer.begin(), c.answer.end());
  notify(com1);
  const MessageRecord& reply = host.posted.at(0).message;
  EXPECT_EQ(reply.header.code, c.replyCode);
  if (c.result) EXPECT_EQ(reply.header.result, *c.result);
  if (c.replyLength) EXPECT_EQ(reply.text.replyLength, *c.replyLength);
  for (size_t i = 0; i < c.textStart.size(); ++i) EXPECT_EQ(reply.text.text[i], c.textStart[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Channel, FramedAsciiTest,
    ::testing::Values(
        FramedAsciiCase{"AnswerIsDecoded", {0x01, 0x03, 0x00}, ":010300FC\r\n", ":0103FC\r\n",
                        code::kFramedDone, std::nullopt, 2, {0x01, 0x03}},
        // An empty frame is a complete answer without bytes (under the sanitizers: nothing is
        // copied from the empty decoding); the request's text stays as the client sent it.
        FramedAsciiCase{"EmptyFrameIsDoneWithoutText", {0x01, 0x03}, ":0103FC\r\n", ":FF\r\n",
                        code::kFramedDone, std::nullopt, 0, {0x01}},
        FramedAsciiCase{"AnswerShorterThanAFrameIsAFailure", {0x01}, ":01FF\r\n", ":01",
                        code::kFramedFailed, MB_ERR_TIMEOUT, std::nullopt, {}}),
    [](const auto& param) { return std::string(param.param.name); });

// Lengths that do not fit the record or the frame buffer are refused before anything is sent.
struct OversizeCase {
  const char* name;
  uint16_t requestCode;
  bool rtu;
  // Set in the text length field for text requests, and in the data count for a write.
  uint16_t length;  // TextLength, or Count for a write
  // The reply code expected for the refusal.
  uint16_t failure;
};

class OversizeTest : public ChannelTest, public ::testing::WithParamInterface<OversizeCase> {};

TEST_P(OversizeTest, IsRefusedWithCountCode) {
  const OversizeCase& c = GetParam();
  ChannelConfig config = defaultChannelConfig();
  config.isRtu = c.rtu ? 1 : 0;
  com1.setConfig(config);
  MessageRecord message = request(1, c.requestCode);
  if (c.requestCode == code::kWrite) {
    message.data.registerNumber = 40001;
    message.data.count = c.length;
  } else {
    message.text.textLength = c.length;
  }
  com1.enqueue(message, kClient);
  // The refusal happens before either library send function is called.
  EXPECT_EQ(library.count("write") + library.count("writeTransparent"), 0u);
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted[0].message.header.code, c.failure);
  EXPECT_EQ(host.posted[0].message.header.result, MB_ERR_COUNT);
  EXPECT_FALSE(com1.inFlight());
}

INSTANTIATE_TEST_SUITE_P(
    Channel, OversizeTest,
    ::testing::Values(OversizeCase{"TransparentPastRecord", code::kTransparent, true, 483, 12},
                      OversizeCase{"TransparentHuge", code::kTransparent, true, 0xFFFF, 12},
                      OversizeCase{"FramedRtuPastBuffer", code::kFramed, true, 399, 18},
                      OversizeCase{"FramedAsciiPastRecord", code::kFramed, false, 483, 18},
                      OversizeCase{"WritePastRecord", code::kWrite, true, 246, 9}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ChannelTest, FramedRtuOfExactlyTheBufferIsSent) {
  com1.enqueue(textRequest(1, code::kFramed, std::vector<uint8_t>(398, 0x11)), kClient);
  // 398 bytes plus the 2 CRC bytes make 400, which is exactly the buffer, so this request is sent.
  EXPECT_EQ(library.lastText.size(), 400u);
  EXPECT_TRUE(com1.inFlight());
}

TEST_F(ChannelTest, ReadOnChannelWithoutConnectionFailsWithUnknownConnection) {
  // Channel 0 carries no serial connection until a call is dialed, so a read on it fails with
  // MB_ERR_INVALID_ID.
  CModbusChannel modem(0, library, host);
  modem.enqueue(readRequest(0, 40001, 1), kClient);
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted[0].message.header.code, code::kReadFailed);
  EXPECT_EQ(host.posted[0].message.header.result, MB_ERR_INVALID_ID);
}

TEST_F(ChannelTest, TcpChannelReconnectsWhenTheDeviceAddressChanges) {
  CModbusChannel tcp(10, library, host);
  MessageRecord first = readRequest(10, 40001, 1);
  const uint8_t address[4] = {192, 168, 1, 20};
  // The device address travels in the request header, and the TCP channel connects to the address
  // it finds there.
  std::memcpy(first.header.deviceAddress, address, 4);
  tcp.enqueue(first, kClient);
  EXPECT_EQ(library.count("connectTcp"), 1u);
  EXPECT_EQ(std::memcmp(&library.lastTcpAddress, address, 4), 0);
  EXPECT_EQ(library.lastTcp.responseMessage, 0x046Fu);
  EXPECT_EQ(library.lastTcp.connectionMessage, 0x0464u);
  EXPECT_EQ(library.lastTcp.timeoutMs, 2000);
  notify(tcp);

  // The same address reuses the open connection, so connectTcp is still called only once.
  tcp.enqueue(first, kClient);  // same address: same connection
  notify(tcp);
  EXPECT_EQ(library.count("connectTcp"), 1u);

  MessageRecord second = first;
  // Changing only the last address byte is enough to close the old connection and connect again.
  second.header.deviceAddress[3] = 21;
  tcp.enqueue(second, kClient);
  EXPECT_EQ(library.count("close"), 1u);
  EXPECT_EQ(library.count("connectTcp"), 2u);
}

TEST_F(ChannelTest, TcpChannelConnectsAgainAfterTheDeviceClosed) {
  CModbusChannel tcp(10, library, host);
  tcp.enqueue(readRequest(10, 40001, 1), kClient);
  const int32_t first = tcp.handle();
  notify(tcp);
  // A close event for another handle is ignored; only the event naming this channel's own handle
  // clears it.
  tcp.onCallState(MB_EVENT_TCP_CLOSED, static_cast<uint32_t>(first + 1));  // not this one's
  EXPECT_EQ(tcp.handle(), first);
  tcp.onCallState(MB_EVENT_TCP_CLOSED, static_cast<uint32_t>(first));
  EXPECT_EQ(tcp.handle(), -1);
  EXPECT_EQ(library.closed, (std::vector<int32_t>{first}));
  tcp.enqueue(readRequest(10, 40001, 1), kClient);
  // After the device closes, the next request connects again and starts its transaction.
  EXPECT_EQ(library.count("connectTcp"), 2u);
  EXPECT_TRUE(tcp.inFlight());
}

TEST_F(ChannelTest, ConversationOfEachTransactionIsKept) {
  // The entries sit at 1022, 1023 and then index 0, so reading 3 entries from 1022 has to wrap
  // around the ring.
  library.debugRing[1022] = 0x01;
  library.debugRing[1023] = 0x03;
  library.debugRing[0] = 256 + 0x01;
  com1.enqueue(readRequest(1, 40001, 1), kClient);
  library.finishTransaction();
  // The two arguments say where in the ring to start and how many entries to read. The
  // conversation kept holds the three entries in ring order.
  com1.onLibraryResponse(1022, 3);
  ASSERT_EQ(com1.conversations().conversations().size(), 1u);
  EXPECT_EQ(com1.conversations().conversations()[0].entries,
            (std::vector<uint16_t>{0x01, 0x03, 256 + 0x01}));
}

class DialTest : public ChannelTest {
 protected:
  CModbusChannel modem{0, library, host};

  MessageRecord dialRequest(const char* number) {
    MessageRecord message = request(0, code::kOpen);
    message.open.timeoutMs = 5000;
    message.open.protocol = 0;
    // The number is zeroed first so that it ends in a terminator. The unterminated-number test
    // overwrites the whole field on purpose.
    std::memset(message.open.phoneNumber, 0, sizeof message.open.phoneNumber);
    std::memcpy(message.open.phoneNumber, number, std::strlen(number));
    return message;
  }
};

TEST_F(DialTest, CallConnectsThenDrops) {
  library.lineDevices = 1;
  // The fake returns 4 as the call's id, and the channel later matches call-state events against
  // it.
  library.dialResult = 4;
  modem.enqueue(dialRequest("5551234"), kClient);
  EXPECT_STREQ(library.lastDial.phoneNumber, "5551234");
  EXPECT_EQ(library.lastDial.window, kMainWindow);
  EXPECT_EQ(library.lastDial.connectionMessage, 0x0464u);
  EXPECT_EQ(library.lastDial.framing, 0);
  EXPECT_EQ(library.lastDial.timeoutMs, 5000);
  // Dialing answers nothing yet: the reply waits for the call state to change.
  EXPECT_TRUE(modem.dialPending());
  EXPECT_TRUE(host.posted.empty());

  // Only one dial may be pending. The second is refused at once with kOpenFailed, and the first
  // stays pending.
  modem.enqueue(dialRequest("5551234"), kClient);  // a second dial while one is pending
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted[0].message.header.code, code::kOpenFailed);

  // The library has to know handle 4 as open before the connect event arrives, so the channel can
  // adopt it and install its hook.
  library.openExternally(4);
  modem.onCallState(1, 4);
  EXPECT_EQ(modem.handle(), 4);
  EXPECT_EQ(library.hooks.back(), 0x0465u);
  EXPECT_EQ(host.posted.back().message.header.code, code::kCallConnected);

  // State 2 on the adopted call posts kCallFailed and closes handle 4. A second state-2 event,
  // with no dial pending, changes nothing.
  modem.onCallState(2, 4);
  EXPECT_EQ(host.posted.back().message.header.code, code::kCallFailed);
  EXPECT_FALSE(modem.dialPending());
  EXPECT_EQ(library.closed, (std::vector<int32_t>{4}));  // the library keeps it until closed
  modem.onCallState(2, 4);  // no dial pending: ignored
  EXPECT_EQ(host.posted.size(), 3u);
}

TEST_F(DialTest, CallThatNeverConnectsIsAnsweredAndItsConnectionClosed) {
  library.lineDevices = 1;
  library.dialResult = 2;
  modem.enqueue(dialRequest("1"), kClient);
  // An end event for any other id is ignored, and the dial stays pending.
  modem.onCallState(2, 5);  // another connection's end
  EXPECT_TRUE(modem.dialPending());
  modem.onCallState(2, 2);
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted[0].message.header.code, code::kCallFailed);
  EXPECT_EQ(library.closed, (std::vector<int32_t>{2}));
  EXPECT_EQ(modem.handle(), -1);
}

TEST_F(DialTest, HangUpWhileDialingClosesTheCallAndItsLateEndsAreNotTheNextCalls) {
  library.lineDevices = 1;
  library.dialResult = 3;
  modem.enqueue(dialRequest("1"), kClient);
  // Hanging up while a dial is pending closes call 3 at once and clears the pending dial.
  modem.enqueue(request(0, code::kHangUp), kClient);
  EXPECT_EQ(library.closed, (std::vector<int32_t>{3}));
  EXPECT_FALSE(modem.dialPending());

  // The next call gets the same id; the end of the first call arrives only now.
  modem.enqueue(dialRequest("2"), kClient);
  // The first call's late end carries the same id 3 as the new dial, yet the new dial stays
  // pending and no reply is posted.
  modem.onCallState(2, 3);
  EXPECT_TRUE(modem.dialPending());
  EXPECT_TRUE(host.posted.empty());
  library.openExternally(3);
  modem.onCallState(1, 3);
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted[0].message.header.code, code::kCallConnected);
  EXPECT_EQ(modem.handle(), 3);
}

TEST_F(DialTest, RefusedWithoutLineDevicesOrWhenDialFailsOrNumberUnterminated) {
  // With no line device the dial is refused before the library is asked to dial.
  modem.enqueue(dialRequest("1"), kClient);  // no line device
  library.lineDevices = 1;
  modem.enqueue(dialRequest("1"), kClient);  // DialCall -1
  MessageRecord unterminated = dialRequest("");
  std::memset(unterminated.open.phoneNumber, '9', sizeof unterminated.open.phoneNumber);
  library.dialResult = 0;
  // A phone number without a terminator is refused before dialing, so only the second request
  // reaches dial.
  modem.enqueue(unterminated, kClient);
  ASSERT_EQ(host.posted.size(), 3u);
  for (const Posted& posted : host.posted) {
    EXPECT_EQ(posted.message.header.code, code::kOpenFailed);
  }
  EXPECT_EQ(library.count("dial"), 1u);
  EXPECT_FALSE(modem.dialPending());
}

TEST_F(DialTest, HangUpDuringACallEndsItWithoutReply) {
  library.lineDevices = 1;
  library.dialResult = 3;
  modem.enqueue(dialRequest("42"), kClient);
  library.openExternally(3);
  modem.onCallState(1, 3);
  const size_t replies = host.posted.size();
  // Hanging up a connected call closes it and posts no reply. Its later end event, with no dial
  // pending, posts nothing either.
  modem.enqueue(request(0, code::kHangUp), kClient);
  EXPECT_EQ(library.closed, (std::vector<int32_t>{3}));
  EXPECT_FALSE(modem.dialPending());
  modem.onCallState(2, 3);
  EXPECT_EQ(host.posted.size(), replies);
}

}  // namespace
}  // namespace torvex
