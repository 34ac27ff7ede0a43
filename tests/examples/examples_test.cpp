// The C examples of examples/ as an integrator runs them: read_registers against a libmodbus RTU
// slave on a pseudo-terminal published as COM1, poll_tcp against libmodbus's Modbus TCP server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "support/libmodbus_tcp_server.h"
#include "support/modbus_slave.h"
#include "support/pty_port.h"
#include "support/raw_tcp_peer.h"

namespace {

using Lines = std::vector<std::string>;

using ExampleRun = testsupport::ProgramRun;

// Runs the example to its end and returns its exit status and its standard output split into
// lines.
ExampleRun run(const std::vector<std::string>& argv) { return testsupport::runToEnd(argv); }

class SerialExample : public testing::Test {
 protected:
  // Register index i holds 3 * i + 7. The example numbers registers from 1, so register 10 is
  // index 9, 3 * 9 + 7 = 34, which matches "10 34", and register 1 gives 7.
  SerialExample() {
    for (int i = 0; i < brennix_test::ModbusSlave::kSize; ++i) {
      slave_.map().tab_registers[i] = static_cast<uint16_t>(3 * i + 7);
    }
  }
  // The pseudo-terminal is declared before the slave because members are built in declaration
  // order and the slave needs the port's master descriptor.
  brennix_test::PtyPort port_{1};
  brennix_test::ModbusSlave slave_{port_.masterFd()};
};

TEST_F(SerialExample, ReadsHoldingRegisters) {
  // The arguments are the COM port number, the first register and the count. A fourth argument
  // chooses the slave address, as the timeout case with slave 2 shows.
  ExampleRun result = run({READ_REGISTERS_BINARY, "1", "10", "4"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.lines, (Lines{"10 34", "11 37", "12 40", "13 43"}));
  result = run({READ_REGISTERS_BINARY, "1", "1", "1", "1"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.lines, Lines{"1 7"});
}

TEST_F(SerialExample, FailuresGiveExitStatusOneAndBadArgumentsTwo) {
  // The slave's map ends at register 256: exception 2, told on standard error.
  EXPECT_EQ(run({READ_REGISTERS_BINARY, "1", "256", "2"}).exitStatus, 1);
  // Slave 2 is not there: the read times out.
  EXPECT_EQ(run({READ_REGISTERS_BINARY, "1", "1", "1", "2"}).exitStatus, 1);
  EXPECT_EQ(run({READ_REGISTERS_BINARY, "2", "1", "1"}).exitStatus, 1) << "no COM2";
  // Each of these is refused as a bad argument with status 2: COM 0, register 0, a count of 126, a
  // missing count, and a register that is not a number.
  for (const Lines& bad : {Lines{"0", "1", "1"}, Lines{"1", "0", "1"}, Lines{"1", "1", "126"},
                           Lines{"1", "1"}, Lines{"1", "x", "1"}}) {
    Lines argv{READ_REGISTERS_BINARY};
    argv.insert(argv.end(), bad.begin(), bad.end());
    EXPECT_EQ(run(argv).exitStatus, 2) << testing::PrintToString(bad);
  }
}

TEST(TcpExample, PollsRoundAfterRound) {
  tcp_test::LibmodbusTcpServer server;
  // The last argument asks for four rounds, so four lines are expected, each round reading the
  // same three registers. At least one request is served per round.
  const ExampleRun result = run({POLL_TCP_BINARY, "127.0.0.1", std::to_string(server.port()), "5", "3", "4"});
  EXPECT_EQ(result.exitStatus, 0);
  ASSERT_EQ(result.lines.size(), 4u);
  for (size_t i = 0; i < result.lines.size(); ++i) {
    EXPECT_EQ(result.lines[i], "round " + std::to_string(i + 1) + ": 1004 1005 1006");
  }
  EXPECT_GE(server.requestsServed(), 4u);
}

TEST(TcpExample, ExceptionsSilenceAndAbsentDevicesFail) {
  tcp_test::LibmodbusTcpServer server;
  const std::string port = std::to_string(server.port());
  // Register 200 draws an exception from the server, and the example fails with status 1.
  EXPECT_EQ(run({POLL_TCP_BINARY, "127.0.0.1", port, "200", "1"}).exitStatus, 1);
  tcp_test::RawTcpPeer silent;  // accepts and never answers
  EXPECT_EQ(run({POLL_TCP_BINARY, "127.0.0.1", std::to_string(silent.port()), "1", "1"}).exitStatus, 1);
  uint16_t closedPort = 0;
  {
    tcp_test::RawTcpPeer gone;
    closedPort = gone.port();
  }
  EXPECT_EQ(run({POLL_TCP_BINARY, "127.0.0.1", std::to_string(closedPort), "1", "1"}).exitStatus, 1);
  // A host name instead of a numeric address counts as a bad argument (status 2), not as a failed
  // connection.
  EXPECT_EQ(run({POLL_TCP_BINARY, "localhost", port, "1", "1"}).exitStatus, 2);
}

}  // namespace
