// Our ASCII framing against an independent Modbus ASCII slave (pymodbus, run by
// ascii_slave.py): reads and writes through ConnectASCII, and the exact bytes on the line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "child_process.h"
#include "library_link.h"
#include "private_dirs.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::LibraryLink;
using testsupport::Outcome;
using testsupport::PrivateDirs;

// COM2, which the slave's "ready COM2 " line must name.
constexpr int kPort = 2;
constexpr int kTimeoutMs = 1000;
// Conversation entries below 256 are bytes we sent. Received bytes are stored with 256 added,
// which sentText and receivedText tell apart and undo.
constexpr uint16_t kReceived = 256;

// Turns a braced list into a vector for comparing with Outcome::values.
std::vector<uint16_t> v(std::initializer_list<uint16_t> values) { return values; }

std::string sentText(const Outcome& outcome) {
  std::string text;
  for (uint16_t entry : outcome.conversation) {
    if (entry < kReceived) text += static_cast<char>(entry);
  }
  return text;
}

std::string receivedText(const Outcome& outcome) {
  std::string text;
  for (uint16_t entry : outcome.conversation) {
    if (entry >= kReceived) text += static_cast<char>(entry - kReceived);
  }
  return text;
}

class AsciiPeer : public ::testing::Test {
 protected:
  // The static is built on the first call and lives until the process exits, so the private
  // folders exist before any slave or link starts.
  static void SetUpTestSuite() { static PrivateDirs dirs; }

  void SetUp() override {
    std::string error;
    peer_ = ChildProcess::start({"/usr/bin/python3", ASCII_SLAVE_SCRIPT, "--port",
                                 std::to_string(kPort), "--lifetime", "120"},
                                error);
    ASSERT_TRUE(peer_) << error;
    // Waits up to 60 s for the slave's first line, which must begin "ready COM2 ".
    const auto ready = peer_->readLine(60s);
    ASSERT_TRUE(ready && ready->rfind("ready COM2 ", 0) == 0)
        << "the pymodbus ASCII slave did not start: "
        << ready.value_or("<no output>");
    link_ = LibraryLink::open(MB_FRAMING_ASCII, kPort, kTimeoutMs, error);
    ASSERT_TRUE(link_) << error;
  }

  void TearDown() override {
    // The link is closed before the slave is told to stop.
    link_.reset();
    if (peer_) {
      // Closing the slave's input is how it is asked to exit; a 0 status is expected within 30 s.
      peer_->closeStdin();
      EXPECT_EQ(peer_->wait(30s), 0);
    }
  }

  // Requires a notified, successful read. Tests that expect a failure call link_ directly instead.
  Outcome read(uint8_t function, uint16_t start, uint16_t count) {
    Outcome r = link_->read(function, start, count);
    EXPECT_TRUE(r.notified);
    EXPECT_EQ(r.status, 0) << BrennixResultText(r.status);
    return r;
  }
  void write(uint8_t function, uint16_t start, const std::vector<uint16_t>& values) {
    const Outcome r = link_->write(function, start, values);
    EXPECT_TRUE(r.notified);
    EXPECT_EQ(r.status, 0) << "function " << int(function) << ": " << BrennixResultText(r.status);
  }

  std::unique_ptr<ChildProcess> peer_;
  std::unique_ptr<LibraryLink> link_;
};

TEST_F(AsciiPeer, ReadsHoldingRegistersWithExactlyTheStandardFrame) {
  // Start 1 appears as address 0000 in the frame.
  const Outcome r = read(3, 1, 10);
  EXPECT_EQ(r.values, v({1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}));
  // Slave 01, function 03, address 0000, count 000A, LRC F2.
  EXPECT_EQ(sentText(r), ":01030000000AF2\r\n");
  const std::string reply = receivedText(r);
  EXPECT_EQ(reply.substr(0, 7), ":010314");
  // Hex 03E8 and 03E9 are 1000 and 1001, the first two registers.
  EXPECT_EQ(reply.substr(7, 8), "03E803E9");
  // Header bytes (slave, function, byte count 0x14 = 20), 20 data bytes and 1 LRC byte, each as
  // two hex characters, between ':' and CR LF: 1 + 48 + 2 = 51.
  EXPECT_EQ(reply.size(), 1u + 2 * (3 + 20 + 1) + 2);
  EXPECT_EQ(reply.substr(reply.size() - 2), "\r\n");
}

TEST_F(AsciiPeer, ReadsInputRegistersCoilsAndDiscreteInputs) {
  EXPECT_EQ(read(4, 3, 4).values, v({2002, 2003, 2004, 2005}));
  EXPECT_EQ(read(1, 1, 10).values, v({1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(read(2, 1, 9).values, v({0, 1, 0, 1, 0, 1, 0, 1, 0}));
}

TEST_F(AsciiPeer, WritesRegistersAndCoilsThatReadBack) {
  // Function 6 writes one register, 5; reading 4 to 6 shows it in the middle.
  write(6, 5, {4321});
  EXPECT_EQ(read(3, 4, 3).values, v({1003, 4321, 1005}));
  write(16, 11, {7, 8, 65535});
  EXPECT_EQ(read(3, 11, 3).values, v({7, 8, 65535}));
  // Function 5 sets single coil 2; function 15 writes four coils from 20.
  write(5, 2, {1});
  write(15, 20, {1, 0, 1, 1});
  EXPECT_EQ(read(1, 1, 3).values, v({1, 1, 0}));
  EXPECT_EQ(read(1, 20, 4).values, v({1, 0, 1, 1}));
}

TEST_F(AsciiPeer, SlaveExceptionComesBackAsItsCode) {
  // Address 200 makes the slave answer with an exception. Status carries its code 2, and the
  // reply's function byte is 0x83: 0x03 with the high bit set.
  const Outcome r = link_->read(3, 200, 1);
  ASSERT_TRUE(r.notified);
  EXPECT_EQ(r.status, 2) << BrennixResultText(r.status);
  EXPECT_EQ(receivedText(r).substr(0, 7), ":018302");
}

}  // namespace
