// brennix-poll --tcp against libmodbus's Modbus TCP server: values and result, the verbose
// frame dump, an exception, and a device that is not there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "support/libmodbus_tcp_server.h"
#include "support/raw_tcp_peer.h"

namespace tcp_test {
namespace {

using Lines = std::vector<std::string>;

using PollRun = testsupport::ProgramRun;

PollRun poll(std::vector<std::string> args) {
  args.insert(args.begin(), BRENNIX_POLL_BINARY);
  return testsupport::runToEnd(args);
}

class PollerTcp : public testing::Test {
 protected:
  std::string target() const { return "127.0.0.1:" + std::to_string(server_.port()); }
  LibmodbusTcpServer server_;
};

TEST_F(PollerTcp, ReadsHoldingAndInputRegisters) {
  PollRun run = poll({"--tcp", target(), "--read", "40001", "3"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.lines, (Lines{"40001 1000", "40002 1001", "40003 1002", "success (0)"}));
  run = poll({"--tcp", target(), "--read", "30003", "2"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.lines, (Lines{"30003 2002", "30004 2003", "success (0)"}));
}

TEST_F(PollerTcp, VerboseDumpsEveryFrame) {
  PollRun run = poll({"--tcp", target(), "--verbose", "--read", "40002", "2"});
  EXPECT_EQ(run.exitStatus, 0);
  ASSERT_EQ(run.lines.size(), 9u) << testing::PrintToString(run.lines);
  // Both frames start with the transaction identifier, which the connection table carries on
  // from earlier connections: its two bytes are masked in the hex and the text columns.
  constexpr size_t kHexStart = 8;
  constexpr size_t kTextStart = 58;
  for (size_t dump : {3u, 5u}) {
    ASSERT_GT(run.lines[dump].size(), kTextStart + 2);
    run.lines[dump].replace(kHexStart, 5, "TT TT");
    run.lines[dump].replace(kTextStart, 2, "..");
  }
  const Lines expected = {
      "connection: Modbus TCP 127.0.0.1:" + std::to_string(server_.port()) +
          ", unit 1, time-out 1000 ms",
      "request: function 3, start 2, count 2",
      "> 12 bytes sent",
      "  0000  TT TT 00 00 00 06 01 03 00 01 00 02              |............|",
      "< 13 bytes received",
      "  0000  TT TT 00 00 00 07 01 03 04 03 E9 03 EA           |.............|",
      "40002 1001",
      "40003 1002",
      "success (0)",
  };
  EXPECT_EQ(run.lines, expected);
}

TEST_F(PollerTcp, ExceptionsAndAbsentDevicesFail) {
  PollRun run = poll({"--tcp", target(), "--read", "40201", "1"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.lines, Lines{"Illegal data address (exception 2)"});
  uint16_t closedPort = 0;
  {
    RawTcpPeer gone;
    closedPort = gone.port();
  }
  run = poll({"--tcp", "127.0.0.1:" + std::to_string(closedPort), "--read", "40001", "1"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.lines.empty());
}

}  // namespace
}  // namespace tcp_test
