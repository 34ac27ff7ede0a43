// torvex as a real process between a client in the test and the governor simulator on a
// pseudo-terminal: reads, writes, transparent strings, refusals, queue order, time-outs, full
// slot table, the single instance, the commands and the settings file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "codec/codec.h"
#include "server/core/port_settings_form.h"
#include "server/core/server_core.h"
#include "server/core/settings_file.h"
#include "poll_until.h"
#include "server/protocol/message_access.h"
#include "server_process.h"

namespace torvex {
namespace {

namespace code = protocol::code;
using client::Status;
using protocol::MessageRecord;

// A request whose every byte is recognisable, so that a reply shows what the server wrote.
MessageRecord patterned(uint16_t channel, uint16_t requestCode) {
  // Every byte gets i*13+1, wrapping at 256, before the header fields are set. Byte 0 is 1, byte 1
  // is 14, and byte 20 is 261 mod 256 = 5. Because 13 is odd, no value repeats within any 256
  // consecutive bytes, so a byte the server wrote or moved shows up as a mismatch.
  MessageRecord m;
  for (size_t i = 0; i < sizeof m.bytes; ++i) m.bytes[i] = static_cast<uint8_t>(i * 13 + 1);
  m.header.channel = channel;
  m.header.code = requestCode;
  return m;
}

// Only the fields a data request names are overwritten. With no values, the value area keeps the
// pattern, so a read's reply shows which of those bytes the server filled. The count is set after
// setValues, so the record carries the caller's count. A refused setValues fails the calling test
// but the record is still returned.
MessageRecord dataRequest(uint16_t channel, uint16_t requestCode, uint16_t node,
                          uint32_t registerNumber, std::vector<uint16_t> values, uint16_t count) {
  MessageRecord m = patterned(channel, requestCode);
  m.data.node = node;
  m.data.registerNumber = registerNumber;
  if (!values.empty()) {
    EXPECT_TRUE(protocol::setValues(m, values));
  }
  m.data.count = count;
  return m;
}

// Node defaults to 1; a caller passes another node (2 in the slot-table test) to address one that
// does not answer.
MessageRecord readRequest(uint16_t channel, uint32_t registerNumber, uint16_t count,
                          uint16_t node = 1) {
  return dataRequest(channel, code::kRead, node, registerNumber, {}, count);
}

// The count is the number of values, so {11, 22} gives count 2.
MessageRecord writeRequest(uint16_t channel, uint32_t registerNumber,
                           std::vector<uint16_t> values) {
  const auto count = static_cast<uint16_t>(values.size());
  return dataRequest(channel, code::kWrite, 1, registerNumber, std::move(values), count);
}

// setRequestText refuses text longer than the record holds (483 bytes and up, per the
// MessageAccess rules), and that failure fails the calling test.
MessageRecord textRequest(uint16_t channel, uint16_t requestCode, std::vector<uint8_t> text) {
  MessageRecord m = patterned(channel, requestCode);
  EXPECT_TRUE(protocol::setRequestText(m, text));
  return m;
}

// The reply equals the request but for Code, Result and the byte ranges given.
void expectOnlyChanged(const MessageRecord& reply, const MessageRecord& request,
                       std::vector<std::pair<size_t, size_t>> written) {
  written.push_back({2, 4});    // Code
  written.push_back({12, 14});  // Result
  for (size_t i = 0; i < protocol::kMessageBytes; ++i) {
    bool mayDiffer = false;
    for (const auto& [from, to] : written) mayDiffer = mayDiffer || (i >= from && i < to);
    if (!mayDiffer) {
      ASSERT_EQ(reply.bytes[i], request.bytes[i]) << "byte " << i;
    }
  }
}

// Appends the CRC-16 low byte first: a CRC of 0xCDC5 adds 0xC5 then 0xCD, as the Framing tests
// expect.
std::vector<uint8_t> withCrc(std::vector<uint8_t> bytes) {
  const uint16_t crc = brennix::codec::crc16(bytes.data(), bytes.size());
  bytes.push_back(static_cast<uint8_t>(crc & 0xFF));
  bytes.push_back(static_cast<uint8_t>(crc >> 8));
  return bytes;
}

// Each test gets a new simulator first, then a client and a server process; the client reaches the
// server through the region and the server window it names.
class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    simulator = test::startSimulator(1);
    ASSERT_TRUE(simulator) << "governor-sim did not come up";
    startServerAndClient();
  }

  void TearDown() override {
    // A server the test already ended is left alone; waitExit with a zero wait only checks whether
    // it has exited.
    if (server && !server->waitExit(std::chrono::milliseconds(0))) test::closeServer(*client, *server);
  }

  // The client is opened once and kept across restarts. The window the region names before the
  // start is handed to waitForServer, so a handle left by an earlier or killed server is not taken
  // for the new one.
  void startServerAndClient() {
    if (!client) client = client::TorvexClient::open();
    ASSERT_TRUE(client);
    const platform::WindowHandle previous = client->region().serverWindow();
    server = test::startServer();
    ASSERT_TRUE(test::waitForServer(*client, previous)) << "torvex did not come up";
  }

  // EXPECT rather than ASSERT: on a failed status the zeroed reply comes back, and the caller's
  // own checks of it fail too.
  MessageRecord transact(const MessageRecord& request) {
    MessageRecord reply{};
    EXPECT_EQ(client->transact(request, reply, test::kReplyTimeoutMs), Status::Ok);
    return reply;
  }

  // Counts the slots marked taken out of kSlotCount; 0 means every slot is free.
  size_t slotsTaken() {
    size_t taken = 0;
    for (uint32_t i = 0; i < protocol::kSlotCount; ++i) taken += client->region().isTaken(i);
    return taken;
  }

  // Polls every 20 ms for up to the reply time-out; false means the condition never held in that
  // time.
  static bool eventually(const std::function<bool()>& condition) {
    return testsupport::PollUntil(condition, std::chrono::milliseconds(test::kReplyTimeoutMs),
                                  std::chrono::milliseconds(20));
  }

  // Members are built in this order and torn down in reverse, so dirs outlives the simulator,
  // server and client.
  testsupport::PrivateDirs dirs;
  std::unique_ptr<testsupport::SimProcess> simulator;
  std::unique_ptr<testsupport::ChildProcess> server;
  std::unique_ptr<client::TorvexClient> client;
};

// Five registers from 40901 must equal the simulator's. Beyond Code and Result, only bytes 22-31,
// the five values, may differ from the patterned request.
TEST_F(EndToEndTest, ReadCarriesBackEveryByteItDidNotAskFor) {
  const MessageRecord request = readRequest(1, 40901, 5);
  const MessageRecord reply = transact(request);
  EXPECT_EQ(reply.header.code, code::kReadDone);
  EXPECT_EQ(reply.header.result, 0);
  EXPECT_EQ(protocol::values(reply), simulator->registers(40901, 5));
  expectOnlyChanged(reply, request, {{22, 32}});
}

// One value is written with function 6 and two with function 16. A value the governor refuses
// comes back as its exception number in Result.
TEST_F(EndToEndTest, WriteReachesTheGovernorAndRefusalsComeBackAsCodes) {
  const MessageRecord write = writeRequest(1, 40004, {77});
  const MessageRecord written = transact(write);
  EXPECT_EQ(written.header.code, code::kWriteDone);
  expectOnlyChanged(written, write, {});
  EXPECT_EQ(simulator->registers(40004, 1), std::vector<uint16_t>{77});

  const MessageRecord twoValues = transact(writeRequest(1, 40004, {11, 22}));  // function 16
  EXPECT_EQ(twoValues.header.code, code::kWriteDone);
  EXPECT_EQ(simulator->registers(40004, 2), (std::vector<uint16_t>{11, 22}));

  // The governor answers 500 for 40004 with an exception instead of storing it, and the write
  // fails.
  const MessageRecord outOfRange = transact(writeRequest(1, 40004, {500}));
  EXPECT_EQ(outOfRange.header.code, code::kWriteFailed);
  EXPECT_EQ(outOfRange.header.result, 3);  // the governor's illegal-data-value exception

  // A write to a 3xxxx register has function 0 in the FunctionCodes rules, and it is answered with
  // MB_ERR_FUNCTION.
  const MessageRecord inputRegister = transact(writeRequest(1, 30001, {1}));
  EXPECT_EQ(inputRegister.header.code, code::kWriteFailed);
  EXPECT_EQ(inputRegister.header.result, MB_ERR_FUNCTION);
}

// The transparent request carries a complete RTU frame with its CRC. The framed request carries
// only node, function, start and count, and the server adds the framing. Both answers must be the
// governor's full RTU frame: node 1, function 3, byte count 4, the two registers high byte first,
// then the CRC.
TEST_F(EndToEndTest, TransparentAndFramedTransparentStrings) {
  const auto expected = simulator->registers(40001, 2);
  ASSERT_EQ(expected.size(), 2u);
  const std::vector<uint8_t> answer = withCrc(
      {0x01, 0x03, 0x04, static_cast<uint8_t>(expected[0] >> 8),
       static_cast<uint8_t>(expected[0] & 0xFF), static_cast<uint8_t>(expected[1] >> 8),
       static_cast<uint8_t>(expected[1] & 0xFF)});

  const MessageRecord transparent =
      textRequest(1, code::kTransparent, withCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x02}));
  const MessageRecord raw = transact(transparent);
  EXPECT_EQ(raw.header.code, code::kTransparentDone);
  const auto rawText = protocol::replyText(raw);
  ASSERT_TRUE(rawText);
  EXPECT_EQ(std::vector<uint8_t>(rawText->begin(), rawText->end()), answer);
  // Bytes 20-21 and the reply text from byte 30 may change; the 9-byte answer gives the range
  // 30-38.
  expectOnlyChanged(raw, transparent, {{20, 22}, {30, 30 + answer.size()}});

  const MessageRecord framed = textRequest(1, code::kFramed, {0x01, 0x03, 0x00, 0x00, 0x00, 0x02});
  const MessageRecord framedReply = transact(framed);
  EXPECT_EQ(framedReply.header.code, code::kFramedDone);
  const auto framedText = protocol::replyText(framedReply);
  ASSERT_TRUE(framedText);
  EXPECT_EQ(std::vector<uint8_t>(framedText->begin(), framedText->end()), answer);
  expectOnlyChanged(framedReply, framed, {{20, 22}, {30, 30 + answer.size()}});
}

// Each malformed request gets a failure code. After slot numbers outside the table are posted, a
// plain read still succeeds.
TEST_F(EndToEndTest, BadRequestsAreAnsweredAndTheServerGoesOn) {
  const MessageRecord channel11 = readRequest(11, 40001, 1);
  const MessageRecord refused = transact(channel11);
  EXPECT_EQ(refused.header.code, code::kBadChannel);
  expectOnlyChanged(refused, channel11, {});

  MessageRecord tooLong = textRequest(1, code::kTransparent, {1});
  // This is one past the 482 text bytes the record can hold.
  tooLong.text.textLength = 483;
  EXPECT_EQ(transact(tooLong).header.code, code::kTransparentFailed);

  MessageRecord unterminated = patterned(0, code::kOpen);
  // Filling the whole field leaves no terminating NUL.
  std::memset(unterminated.open.phoneNumber, '5', sizeof unterminated.open.phoneNumber);
  EXPECT_EQ(transact(unterminated).header.code, code::kOpenFailed);

  // Slot numbers outside the table, posted straight to the server window.
  for (uint32_t slot : {64u, 0xFFFFFFFFu}) {
    // 64 is the first number past the table, and 0xFFFFFFFF is the largest a uint32_t slot number
    // can be.
    platform::postMessage(client->serverWindow(), platform::WM_USER, slot, 0);
  }
  EXPECT_EQ(transact(readRequest(1, 40001, 1)).header.code, code::kReadDone);
}

// Modbus TCP and modem dialing are not there yet: the requests fail with codes.
TEST_F(EndToEndTest, TcpAndModemChannelsAnswerWithFailureCodes) {
  MessageRecord tcpRead = readRequest(10, 40001, 1);
  const uint8_t address[4] = {127, 0, 0, 1};
  std::memcpy(tcpRead.header.deviceAddress, address, 4);
  const MessageRecord tcpReply = transact(tcpRead);
  EXPECT_EQ(tcpReply.header.code, code::kReadFailed);
  EXPECT_EQ(tcpReply.header.result, MB_ERR_INVALID_ID);
  EXPECT_EQ(transact(patterned(10, code::kOpen)).header.code, code::kOpenFailed);

  // Channel 0 dials: the open with a phone number fails, and so does a read on it. The hang-up is
  // sent without waiting for a reply, and the read on channel 1 afterwards shows the server
  // carries on.
  MessageRecord dial = patterned(0, code::kOpen);
  std::strcpy(dial.open.phoneNumber, "5551234");
  EXPECT_EQ(transact(dial).header.code, code::kOpenFailed);
  EXPECT_EQ(transact(readRequest(0, 40001, 1)).header.code, code::kReadFailed);
  EXPECT_EQ(client->send(patterned(0, code::kHangUp)), Status::Ok);
  EXPECT_EQ(transact(readRequest(1, 40001, 1)).header.code, code::kReadDone);
}

TEST_F(EndToEndTest, SilentGovernorGivesTheTimeOutCodeAndTheNextRequestRuns) {
  // With the governor silent, the read ends with MB_ERR_TIMEOUT. After fault none the next read on
  // the same channel succeeds, so the time-out did not leave the channel stuck.
  ASSERT_EQ(simulator->command("fault silent"), "ok fault silent");
  const MessageRecord timedOut = transact(readRequest(1, 40001, 1));
  EXPECT_EQ(timedOut.header.code, code::kReadFailed);
  EXPECT_EQ(timedOut.header.result, MB_ERR_TIMEOUT);
  ASSERT_EQ(simulator->command("fault none"), "ok fault none");
  EXPECT_EQ(transact(readRequest(1, 40001, 1)).header.code, code::kReadDone);
}

// Writes and reads of one register from three clients, all queued before the first ends: each
// read sees the value of the write queued just before it.
TEST_F(EndToEndTest, QueueKeepsArrivalOrderAcrossClients) {
  // All six requests are sent before any reply is taken, so they wait in the server together. The
  // steps alternate clients, so each read checks order across clients: step 1 reads 41 only if
  // step 0's write ran first.
  std::vector<std::unique_ptr<client::TorvexClient>> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(client::TorvexClient::open());
  struct Step {
    size_t client;
    bool write;
    uint16_t value;
  };
  const Step steps[] = {{0, true, 41}, {1, false, 41}, {2, true, 42},
                        {0, false, 42}, {1, true, 43}, {2, false, 43}};
  for (const Step& step : steps) {
    const MessageRecord request =
        step.write ? writeRequest(1, 40004, {step.value}) : readRequest(1, 40004, 1);
    ASSERT_EQ(clients[step.client]->send(request), Status::Ok);
  }
  // Replies are taken in step order, which for each client is the order it sent its requests.
  for (const Step& step : steps) {
    MessageRecord reply{};
    ASSERT_EQ(clients[step.client]->receive(reply, test::kReplyTimeoutMs), Status::Ok);
    if (step.write) {
      EXPECT_EQ(reply.header.code, code::kWriteDone);
    } else {
      EXPECT_EQ(reply.header.code, code::kReadDone);
      EXPECT_EQ(reply.data.values[0], step.value);
    }
  }
}

// A reply that finds all 64 slots taken is lost; the channel serves the next request anyway.
TEST_F(EndToEndTest, WithAllSlotsTakenAReplyIsDroppedAndTheChannelGoesOn) {
  // The tag rides in header.reserved[0] and is read back from each reply to tell A, B and C apart.
  auto tagged = [](MessageRecord request, uint8_t tag) {
    request.header.reserved[0] = tag;
    return request;
  };
  // Node 2 does not answer: the first request ends by time-out, after the slots are taken.
  ASSERT_EQ(client->send(tagged(readRequest(1, 40001, 1, 2), 'A')), Status::Ok);
  ASSERT_EQ(client->send(tagged(writeRequest(1, 40004, {66}), 'B')), Status::Ok);
  // Waits until no slot is taken, so the loop below can hold all kSlotCount slots while A still
  // waits for its time-out.
  ASSERT_TRUE(eventually([&] { return slotsTaken() == 0; }));
  std::vector<uint32_t> hogged;
  while (const auto slot = client->region().takeSlot()) hogged.push_back(*slot);
  ASSERT_EQ(hogged.size(), protocol::kSlotCount);
  // The write reaches the governor only after the first request has ended and been answered.
  ASSERT_TRUE(eventually([&] { return simulator->registers(40004, 1) == std::vector<uint16_t>{66}; }));
  // The slots are freed only after the write has run. A's reply was made when A timed out, so it
  // found no free slot and was dropped.
  for (uint32_t slot : hogged) client->region().freeSlot(slot);

  ASSERT_EQ(client->send(tagged(readRequest(1, 40004, 1), 'C')), Status::Ok);
  std::set<uint8_t> tags;
  MessageRecord reply{};
  // Replies are collected until C arrives or a receive fails. B's reply may or may not have found
  // a slot, so only C and A are checked: C must read the 66 that B wrote, and A must never arrive.
  while (tags.count('C') == 0 && client->receive(reply, test::kReplyTimeoutMs) == Status::Ok) {
    tags.insert(reply.header.reserved[0]);
    if (reply.header.reserved[0] == 'C') {
      EXPECT_EQ(reply.data.values[0], 66);
    }
  }
  EXPECT_EQ(tags.count('C'), 1u);
  EXPECT_EQ(tags.count('A'), 0u);
}

// A second server must exit with status 0 without changing a byte of the region, and the first
// server keeps serving.
TEST_F(EndToEndTest, SecondServerExitsAndLeavesTheRegionUnchanged) {
  const std::vector<uint8_t> before(client->region().bytes(),
                                    client->region().bytes() + sizeof(protocol::Region));
  auto second = test::startServer();
  const auto status = second->waitExit(test::kStartTimeout);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  const std::vector<uint8_t> after(client->region().bytes(),
                                   client->region().bytes() + sizeof(protocol::Region));
  EXPECT_EQ(after, before);
  EXPECT_EQ(transact(readRequest(1, 40001, 1)).header.code, code::kReadDone);
}

// Show and hide do not write the settings file. Close writes exactly kSettingsFileBytes, clears
// the server window in the region to 0 and leaves no slot taken.
TEST_F(EndToEndTest, ShowHideAndCloseCommandsAndCloseSavesTheSettings) {
  ASSERT_EQ(client->send(patterned(0, code::kShowServer)), Status::Ok);
  ASSERT_EQ(client->send(patterned(0, code::kHideServer)), Status::Ok);
  EXPECT_EQ(transact(readRequest(1, 40001, 1)).header.code, code::kReadDone);
  ASSERT_FALSE(std::filesystem::exists(dirs.settingsFile()));

  ASSERT_EQ(client->send(patterned(0, code::kCloseServer)), Status::Ok);
  const auto status = server->waitExit(test::kStartTimeout);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(std::filesystem::file_size(dirs.settingsFile()), kSettingsFileBytes);
  EXPECT_EQ(client->serverWindow(), 0u);
  EXPECT_EQ(slotsTaken(), 0u);
}

// A hidden server stays while a client lives and ends by itself, saving its settings, once no
// client window has lived for its exit time.
TEST_F(EndToEndTest, HiddenServerEndsOnceNoClientHasLivedForItsExitTime) {
  // The default server is closed so that one with a one-second exit time can start. While the
  // client lives, 2.5 s pass without an exit. After client.reset() the server exits with 0 and has
  // written its settings.
  test::closeServer(*client, *server);
  ::setenv("TORVEX_EXIT_IDLE_SECONDS", "1", 1);
  startServerAndClient();
  ::unsetenv("TORVEX_EXIT_IDLE_SECONDS");
  EXPECT_EQ(transact(readRequest(1, 40001, 1)).header.code, code::kReadDone);
  EXPECT_FALSE(server->waitExit(std::chrono::milliseconds(2500))) << "ended while its client lived";

  client.reset();
  const auto status = server->waitExit(test::kStartTimeout);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(std::filesystem::file_size(dirs.settingsFile()), kSettingsFileBytes);
}

// A server killed while the client keeps the region open leaves its handle behind; the next
// server sees that it names no live window and takes over.
TEST_F(EndToEndTest, RestartedServerTakesOverFromAKilledOne) {
  const platform::WindowHandle killed = client->region().serverWindow();
  // SIGKILL gives the server no chance to clear its handle, so the region names the dead window
  // until the new server replaces it.
  server->signal(SIGKILL);
  ASSERT_TRUE(server->waitExit(test::kStartTimeout));
  EXPECT_EQ(client->region().serverWindow(), killed);
  startServerAndClient();
  EXPECT_NE(client->region().serverWindow(), killed);
  EXPECT_EQ(transact(readRequest(1, 40001, 1)).header.code, code::kReadDone);
}

// COM3 is a pseudo-terminal this test owns, so that it can see how torvex set the line up.
class SettingsFileEndToEndTest : public EndToEndTest {
 protected:
  void SetUp() override {
    // The pseudo-terminal and the COM3 link are made before the base SetUp starts the server, so
    // COM3 already exists when the server starts.
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    std::filesystem::create_symlink(::ptsname(master), dirs.comDir() + "/COM3");
    // Keep a slave end open so that the line does not hang up between opens.
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    EndToEndTest::SetUp();
  }
  void TearDown() override {
    EndToEndTest::TearDown();
    ::close(slave);
    ::close(master);
  }

  // Gathers bytes the server wrote to the line until at least atLeast arrive or the reply time-out
  // passes. Each poll waits at most 100 ms, so the deadline is checked often. It may return fewer
  // bytes than asked for.
  std::vector<uint8_t> receiveOnLine(size_t atLeast) {
    std::vector<uint8_t> bytes;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kReplyTimeoutMs);
    while (bytes.size() < atLeast && std::chrono::steady_clock::now() < deadline) {
      pollfd fd{master, POLLIN, 0};
      if (::poll(&fd, 1, 100) <= 0) continue;
      uint8_t chunk[256];
      const ssize_t got = ::read(master, chunk, sizeof chunk);
      if (got > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
  }

  int master = -1;
  int slave = -1;
};

TEST_F(SettingsFileEndToEndTest, ChannelOpensWithTheValuesOfTheFile) {
  // Stop the server started with defaults; write the file; start again.
  ASSERT_EQ(client->send(patterned(0, code::kCloseServer)), Status::Ok);
  ASSERT_TRUE(server->waitExit(test::kStartTimeout));
  SettingsFileContents contents;
  contents.ports.fill(defaultChannelConfig());
  // A recognisable value, so the final byte comparison shows this field survives the load and the
  // save.
  contents.reserved = 0x1234;
  // ports[2] holds the COM3 settings that channel 3 opens with; isRtu 0 selects ASCII framing,
  // which the frame read below shows.
  ChannelConfig& com3 = contents.ports[2];
  com3.serial.baudRate = 2400;
  com3.serial.parity = 2;
  com3.serial.dataBits = 7;
  com3.serial.stopBits = 2;
  com3.serial.ctsFlow = 1;
  com3.isRtu = 0;
  com3.timeoutMs = 300;
  ASSERT_TRUE(storeSettingsFile(dirs.settingsFile(), contents));
  // The bytes are encoded before the server starts, to compare with what the server saves on
  // closing.
  const auto bytes = encodeSettings(contents);
  startServerAndClient();

  ASSERT_EQ(client->send(readRequest(3, 40001, 1)), Status::Ok);
  const std::vector<uint8_t> frame = receiveOnLine(17);
  // The frame is 17 characters: ':', the hex of 01 03 0000 0001, the LRC FB (the bytes sum to 5,
  // and 0x100 - 5 = 0xFB), then CR LF.
  EXPECT_EQ(std::string(frame.begin(), frame.end()), ":010300000001FB\r\n");
  // A pseudo-terminal keeps the speed, the stop bits and the flow control it is given (its
  // driver forces 8 data bits without parity).
  termios line{};
  ASSERT_EQ(::tcgetattr(master, &line), 0);
  EXPECT_EQ(::cfgetospeed(&line), static_cast<speed_t>(B2400));
  EXPECT_TRUE(line.c_cflag & CSTOPB);
  EXPECT_TRUE(line.c_cflag & CRTSCTS);

  MessageRecord reply{};
  ASSERT_EQ(client->receive(reply, test::kReplyTimeoutMs), Status::Ok);  // nobody answers
  EXPECT_EQ(reply.header.code, code::kReadFailed);
  EXPECT_EQ(reply.header.result, MB_ERR_TIMEOUT);

  ASSERT_EQ(client->send(patterned(0, code::kCloseServer)), Status::Ok);
  ASSERT_TRUE(server->waitExit(test::kStartTimeout));
  std::ifstream file(dirs.settingsFile(), std::ios::binary);
  const std::vector<uint8_t> stored{std::istreambuf_iterator<char>(file), {}};
  // The saved file must equal the bytes encoded from the stored contents, reserved field included.
  EXPECT_EQ(stored, bytes);
}

// The server's channels in this process with the real library, so that the test can act as the
// settings dialog while a transaction runs.
class InProcessServerTest : public ::testing::Test {
 protected:
  // Ignores every window event; there is no real window here to show, hide or close.
  struct NoWindow : ServerEvents {
    void closeRequested() override {}
    void showRequested() override {}
    void hideRequested() override {}
    void channelChanged(int) override {}
  };

  void SetUp() override {
    simulator = test::startSimulator(1);
    ASSERT_TRUE(simulator);
    ASSERT_TRUE(region && window && client);
    ASSERT_TRUE(claimServerWindow(*region, window->handle()));
    server = std::make_unique<ServerCore>(*region, library, window->handle(), events);
  }

  // Runs the server's message loop until `done` or the time allowed has passed.
  template <typename Condition>
  bool serveUntil(Condition done) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kReplyTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      if (const auto message = window->get(20)) server->handleMessage(*message);
    }
    return false;
  }

  testsupport::PrivateDirs dirs;
  std::unique_ptr<testsupport::SimProcess> simulator;
  std::unique_ptr<protocol::SharedRegion> region = protocol::SharedRegion::open();
  std::unique_ptr<platform::MessageWindow> window = platform::MessageWindow::create();
  std::unique_ptr<client::TorvexClient> client = client::TorvexClient::open();
  BrennixLibrary library;
  NoWindow events;
  std::unique_ptr<ServerCore> server;
};

TEST_F(InProcessServerTest, SettingsChangeDuringATransactionStillAnswersIt) {
  ASSERT_EQ(simulator->command("fault silent"), "ok fault silent");
  ASSERT_EQ(client->send(readRequest(1, 40001, 1)), Status::Ok);
  // Serves until channel 1 reports a transaction in flight; against the silent governor it stays
  // in flight.
  ASSERT_TRUE(serveUntil([&] { return server->channel(1).inFlight(); }));

  std::array<ChannelConfig, kSerialPorts> ports;
  ports.fill(defaultChannelConfig());
  // Applying the settings while the read is in flight answers it with MB_ERR_INVALID_ID. The
  // receive with a zero wait shows that no further serving was needed. The two reads after fault
  // none show the channel works with the applied settings.
  applyPortSettings(ports, *server);  // OK in the dialog
  MessageRecord reply{};
  ASSERT_EQ(client->receive(reply, 0), Status::Ok);  // answered at once
  EXPECT_EQ(reply.header.code, code::kReadFailed);
  EXPECT_EQ(reply.header.result, MB_ERR_INVALID_ID);

  ASSERT_EQ(simulator->command("fault none"), "ok fault none");
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(client->send(readRequest(1, 40001, 1)), Status::Ok);
    ASSERT_TRUE(serveUntil([&] { return client->receive(reply, 0) == Status::Ok; }));
    EXPECT_EQ(reply.header.code, code::kReadDone);
  }
}

}  // namespace
}  // namespace torvex
