// brennix-poll in the Daniels framings, with the device played on a pseudo-terminal: 32-bit long
// registers read and written, and the verbose frame dump of an ASCII exchange.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "support/pty_port.h"

namespace brennix_test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

Bytes text(const std::string& characters) { return Bytes(characters.begin(), characters.end()); }

// Runs brennix-poll on COM1, answers its request with `reply` once it is `expectedRequest`, and
// returns its output lines; `exitStatus` gets its exit status.
Lines pollAnswered(const PtyPort& port, std::vector<std::string> args, const Bytes& expectedRequest,
                   const Bytes& reply, std::optional<int>& exitStatus) {
  args.insert(args.begin(), BRENNIX_POLL_BINARY);
  std::string error;
  auto process = testsupport::ChildProcess::start(args, error);
  if (!process) {
    ADD_FAILURE() << error;
    return {};
  }
  process->closeStdin();
  EXPECT_EQ(port.read(expectedRequest.size(), 10000), expectedRequest);
  port.write(reply);
  Lines lines;
  while (auto line = process->readLine(30s)) lines.push_back(*line);
  exitStatus = process->wait(30s);
  return lines;
}

TEST(PollerDaniels, RtuLongRegisters) {
  PtyPort port(1);
  std::optional<int> status;
  Lines lines = pollAnswered(port, {"--port", "1", "--framing", "daniels-rtu", "--read", "45001", "2"},
                             withCrc({1, 3, 0x13, 0x88, 0, 2}),
                             withCrc({1, 3, 8, 0, 1, 0, 2, 0xFF, 0xFF, 0xFF, 0xFE}), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(lines, (Lines{"45001 65538", "45002 4294967294", "success (0)"}));

  // Two values make a function 16 write, whose long registers take 32 bits each.
  lines = pollAnswered(port,
                       {"--port", "1", "--framing", "daniels-rtu", "--write", "45002", "287454020",
                        "1432778632"},
                       withCrc({1, 16, 0x13, 0x89, 0, 2, 8, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
                                0x77, 0x88}),
                       withCrc({1, 16, 0x13, 0x89, 0, 2}), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(lines, Lines{"success (0)"});
}

TEST(PollerDaniels, AsciiVerboseDump) {
  PtyPort port(1);
  std::optional<int> status;
  // 01 03 13 88 00 01 sums to 0xA0: LRC 0x60. The reply 01 03 04 00000007 sums to 0x0F: LRC F1.
  const Lines lines = pollAnswered(
      port, {"--port", "1", "--framing", "daniels-ascii", "--verbose", "--read", "45001", "1"},
      text(":010313880001" "60\r\n"), text(":010304" "00000007" "F1\r\n"), status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), 10u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("connection: COM1 (", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("), daniels-ascii, 9600 8N1, slave 1, time-out 1000 ms"),
            std::string::npos)
      << lines[0];
  const Lines rest(lines.begin() + 1, lines.end());
  EXPECT_EQ(rest, (Lines{
                      "request: function 3, start 5001, count 1",
                      "> 17 bytes sent",
                      "  0000  3A 30 31 30 33 31 33 38 38 30 30 30 31 36 30 0D  |:01031388000160.|",
                      "  0010  0A                                               |.|",
                      "< 19 bytes received",
                      "  0000  3A 30 31 30 33 30 34 30 30 30 30 30 30 30 37 46  |:01030400000007F|",
                      "  0010  31 0D 0A                                         |1..|",
                      "45001 7",
                      "success (0)",
                  }));
}

}  // namespace
}  // namespace brennix_test
