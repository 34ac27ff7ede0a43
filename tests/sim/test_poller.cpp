// brennix-poll: how register numbers become requests, its command line, and the program run
// against governor-sim.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "poll_options.h"
#include "poll_request.h"
#include "private_dirs.h"
#include "sim_process.h"

namespace {

using poller::PollRequest;
using testsupport::PrivateDirs;
using testsupport::SimProcess;

// One row of the mapping table: the register number and direction given to requestForRegister, the
// count, and the function code and start register it must produce.
struct RegisterCase {
  uint32_t registerNumber;
  bool write;
  uint16_t count;
  uint8_t function;
  uint16_t startRegister;
};

// The start register is the register number's last four digits, and the range picks the function.
// For example, 40901 read 5 gives function 3 at 901, 10001 gives 2 at 1, and 20000 and 30001 give
// 4. A write of two at 40010 gives 16 at 10, while writes to 10001 or 40000 give function 0.
TEST(PollerRegisters, MapToFunctionCodesAsTheServerDoes) {
  const RegisterCase cases[] = {
      {1, false, 1, 1, 1},          {9999, false, 1, 1, 9999},   {10001, false, 2, 2, 1},
      {19999, false, 1, 2, 9999},   {20000, false, 1, 4, 0},     {30001, false, 1, 4, 1},
      {40000, false, 1, 3, 0},      {40001, false, 5, 3, 1},     {40901, false, 5, 3, 901},
      {3, true, 1, 5, 3},           {3, true, 2, 15, 3},         {10001, true, 1, 0, 1},
      {40000, true, 1, 0, 0},       {40001, true, 1, 6, 1},      {40010, true, 2, 16, 10},
  };
  for (const RegisterCase& c : cases) {
    const ModbusRequest r = poller::requestForRegister(c.registerNumber, c.write, c.count);
    // The unary plus turns the narrow fields into int, so a failure prints numbers rather than
    // characters.
    EXPECT_EQ(+r.function, c.function) << c.registerNumber << (c.write ? " write" : " read");
    EXPECT_EQ(+r.startRegister, c.startRegister) << c.registerNumber;
    EXPECT_EQ(+r.count, c.count) << c.registerNumber;
  }
}

// readLayout tells how many 16-bit words and values a read fills. In these cases, Daniels framings
// with function 3 at 5001 take two words per value, but plain RTU and start 5000 do not. Function
// 65 with count 3 takes 6 words. Words stop at 128, as the 960 coils and the 100 long values, cut
// to 64, show.
TEST(PollerRegisters, DanielsLongRegistersAndFunction65UseTwoWordsPerValue) {
  const auto layout = [](uint16_t framing, uint8_t function, uint16_t start, uint16_t count) {
    return poller::readLayout(framing, ModbusRequest{1, function, start, count});
  };
  auto l = layout(MB_FRAMING_DANIELS_RTU, 3, 5001, 2);
  EXPECT_EQ(l.words, 4);
  EXPECT_EQ(l.values, 2);
  EXPECT_TRUE(l.longValues);
  l = layout(MB_FRAMING_RTU, 3, 5001, 2);
  EXPECT_EQ(l.words, 2);
  EXPECT_FALSE(l.longValues);
  l = layout(MB_FRAMING_DANIELS_ASCII, 3, 5000, 2);
  EXPECT_FALSE(l.longValues);
  l = layout(MB_FRAMING_RTU, 65, 1, 3);
  EXPECT_EQ(l.words, 6);
  EXPECT_EQ(l.values, 6);
  // Never more than the library's data area holds.
  l = layout(MB_FRAMING_RTU, 1, 1, 960);
  EXPECT_EQ(l.words, 128);
  l = layout(MB_FRAMING_DANIELS_RTU, 4, 6000, 100);
  EXPECT_EQ(l.words, 128);
  EXPECT_EQ(l.values, 64);
}

// Values are packed in host byte order. In RTU, -1 becomes 0xFFFF in two bytes per value. Daniels
// framings take four bytes per value, and a Daniels long register such as 5002 holds the whole
// 32-bit value in its four bytes.
TEST(PollerRegisters, WriteValuesArePackedAsTheLibraryCopiesThem) {
  const ModbusRequest shortRegs{1, 16, 1, 2};
  auto bytes = poller::packWriteValues(MB_FRAMING_RTU, shortRegs, {0x1234, -1});
  ASSERT_EQ(bytes.size(), 4u);
  uint16_t words[2];
  std::memcpy(words, bytes.data(), 4);
  EXPECT_EQ(words[0], 0x1234);
  EXPECT_EQ(words[1], 0xFFFF);
  // Daniels framings: 4 bytes per value, 16-bit values in the first 2 x count bytes.
  bytes = poller::packWriteValues(MB_FRAMING_DANIELS_RTU, shortRegs, {0x1234, 7});
  ASSERT_EQ(bytes.size(), 8u);
  std::memcpy(words, bytes.data(), 4);
  EXPECT_EQ(words[0], 0x1234);
  EXPECT_EQ(words[1], 7);
  const ModbusRequest longRegs{1, 16, 5002, 1};
  bytes = poller::packWriteValues(MB_FRAMING_DANIELS_ASCII, longRegs, {0x12345678});
  uint32_t wide = 0;
  std::memcpy(&wide, bytes.data(), 4);
  EXPECT_EQ(wide, 0x12345678u);
}

struct ArgsCase {
  std::vector<std::string> args;
  const char* error;  // null when the command line is accepted
};

// Puts the program name in front as argv[0]. args is taken by value, so data() gives writable
// buffers that live until parseOptions returns.
poller::ParseResult parse(std::vector<std::string> args, PollRequest& request, std::string& error) {
  args.insert(args.begin(), "brennix-poll");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return poller::parseOptions(static_cast<int>(argv.size()), argv.data(), request, error);
}

TEST(PollerOptions, AcceptGoodCommandLinesAndExplainBadOnes) {
  const ArgsCase cases[] = {
      {{"--port", "1", "--read", "40901", "5"}, nullptr},
      {{"--port", "1", "--write", "40001", "-5", "7"}, nullptr},
      {{"--port", "9", "--framing", "daniels-ascii", "--function", "3", "--start", "5001", "--count", "2"}, nullptr},
      {{"--port", "1", "--function", "16", "--start", "5001", "--values", "70000", "--framing", "daniels-rtu"}, nullptr},
      {{"--tcp", "10.0.0.7", "--read", "40901", "5"}, nullptr},
      {{"--tcp", "plc.local:1502", "--verbose", "--read", "30001", "2"}, nullptr},
      {{"--read", "40901", "5"}, "--port or --tcp is required"},
      {{"--port", "1", "--tcp", "10.0.0.7", "--read", "1", "1"}, "give either --port or --tcp"},
      {{"--tcp", "10.0.0.7:0", "--read", "1", "1"}, "port of 1..65535"},
      {{"--tcp", "10.0.0.7:x", "--read", "1", "1"}, "port of 1..65535"},
      {{"--tcp", ":502", "--read", "1", "1"}, "--tcp needs a host name or address"},
      {{"--tcp", "10.0.0.7", "--baud", "19200", "--read", "1", "1"}, "--baud applies to serial"},
      {{"--tcp", "10.0.0.7", "--framing", "ascii", "--read", "1", "1"}, "--framing applies to"},
      {{"--port", "0", "--read", "40901", "5"}, "--port takes 1..9"},
      {{"--port", "1", "--read", "40901"}, "--read COUNT needs a value"},
      {{"--port", "1", "--write", "40001"}, "--write needs at least one value"},
      {{"--port", "1", "--write", "40001", "70000"}, "does not fit a 16-bit register"},
      {{"--port", "1", "--write", "40001", "x"}, "bad value 'x'"},
      {{"--port", "1", "--timeout", "49", "--read", "1", "1"}, "--timeout takes 50.."},
      {{"--port", "1", "--framing", "tcp", "--read", "1", "1"}, "--framing takes rtu|ascii|"},
      {{"--port", "1"}, "give either --read/--write or --function/--start"},
      {{"--port", "1", "--read", "1", "1", "--function", "3"}, "give either"},
      {{"--port", "1", "--function", "3", "--count", "1"}, "--function needs --start"},
      {{"--port", "1", "--function", "6", "--start", "1"}, "function 6 writes: give --values"},
      {{"--port", "1", "--function", "3", "--start", "1"}, "function 3 reads: give --count"},
      {{"--port", "1", "--function", "16", "--start", "1", "--count", "3", "--values", "1", "2"},
       "--count disagrees"},
      {{"--port", "1", "--bogus"}, "unknown option '--bogus'"},
  };
  // Accepted lines must parse as ok. Refused ones must give error, with an error text that
  // contains the expected fragment, so a fragment may stop short of the full message.
  for (const ArgsCase& c : cases) {
    PollRequest request;
    std::string error;
    const auto result = parse(c.args, request, error);
    const std::string line = ::testing::PrintToString(c.args);
    if (c.error == nullptr) {
      EXPECT_EQ(result, poller::ParseResult::ok) << line << ": " << error;
    } else {
      EXPECT_EQ(result, poller::ParseResult::error) << line;
      EXPECT_NE(error.find(c.error), std::string::npos) << line << ": " << error;
    }
  }
}

// --write 40010 1 2 must become function 16 at start 10 with count 2 and slave 3. --tcp splits
// host and port, leaves port at 0 and defaults the TCP port to 502.
TEST(PollerOptions, FiveDigitRegistersFillTheRequest) {
  PollRequest r;
  std::string error;
  ASSERT_EQ(parse({"--port", "4", "--slave", "3", "--write", "40010", "1", "2"}, r, error),
            poller::ParseResult::ok);
  EXPECT_EQ(r.port, 4);
  EXPECT_TRUE(r.write);
  EXPECT_EQ(+r.request.slave, 3);
  EXPECT_EQ(+r.request.function, 16);
  EXPECT_EQ(+r.request.startRegister, 10);
  EXPECT_EQ(+r.request.count, 2);
  EXPECT_EQ(r.values, (std::vector<int64_t>{1, 2}));
  PollRequest tcp;
  ASSERT_EQ(parse({"--tcp", "192.168.1.20:1502", "--read", "30001", "2"}, tcp, error),
            poller::ParseResult::ok);
  EXPECT_EQ(tcp.port, 0);
  EXPECT_EQ(tcp.tcpHost, "192.168.1.20");
  EXPECT_EQ(tcp.tcpPort, 1502);
  EXPECT_EQ(+tcp.request.function, 4);
  PollRequest defaultPort;
  ASSERT_EQ(parse({"--tcp", "localhost", "--read", "30001", "2"}, defaultPort, error),
            poller::ParseResult::ok);
  EXPECT_EQ(defaultPort.tcpPort, 502);
}

// --- the program against the simulator --------------------------------------------------

using PollRun = testsupport::ProgramRun;

// Each test gets its own private folder and a fresh governor-sim started with no arguments. sim_
// is declared after dirs_, so it is destroyed first.
class PollerProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sim_ = SimProcess::start({}, error);
    ASSERT_TRUE(sim_) << error;
  }
  // With `withErrors`, what the poller writes to its standard error comes among the lines.
  PollRun poll(std::vector<std::string> args, bool withErrors = false) {
    args.insert(args.begin(), BRENNIX_POLL_BINARY);
    // Runs the poller through sh -c with exec, so the shell is replaced by the poller and its exit
    // status is kept. Each argument is in single quotes, and 2>&1 joins standard error to the
    // captured lines.
    if (withErrors) {
      std::string command = "exec";
      for (const std::string& arg : args) command += " '" + arg + "'";
      args = {"/bin/sh", "-c", command + " 2>&1"};
    }
    return testsupport::runToEnd(args);
  }

  PrivateDirs dirs_;
  std::unique_ptr<SimProcess> sim_;
};

using Lines = std::vector<std::string>;

TEST_F(PollerProgram, ReadsPrintValuesAndTheResultText) {
  // The values are the simulator's identification block, and coil numbers are printed zero-padded
  // to five digits.
  const PollRun run = poll({"--port", "1", "--read", "40901", "5"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.lines, (Lines{"40901 8400", "40902 23", "40903 17", "40904 40", "40905 30",
                              "success (0)"}));
  EXPECT_EQ(poll({"--port", "1", "--read", "1", "3"}).lines,
            (Lines{"00001 1", "00002 0", "00003 1", "success (0)"}));
}

TEST_F(PollerProgram, WritesAndShowsTheFrames) {
  PollRun run = poll({"--port", "1", "--write", "40004", "40", "25", "--frames"});
  EXPECT_EQ(run.exitStatus, 0);
  ASSERT_EQ(run.lines.size(), 3u);
  EXPECT_EQ(run.lines[0], "sent: 01 10 00 03 00 02 04 00 28 00 19 F2 78");
  // Only the start of the received frame is checked. Writing -1 to 40005 is then refused by the
  // simulator with an exception, whose text becomes the only line, with exit status 1.
  EXPECT_EQ(run.lines[1].rfind("received: 01 10 00 03 00 02", 0), 0u) << run.lines[1];
  EXPECT_EQ(run.lines[2], "success (0)");
  EXPECT_EQ(sim_->command("get 40004 2"), "ok 40 25");
  run = poll({"--port", "1", "--write", "40005", "-1"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.lines, Lines{"Illegal data value (exception 3)"});
}

TEST_F(PollerProgram, FailuresGiveANonZeroExitStatus) {
  EXPECT_EQ(sim_->command("fault silent"), "ok fault silent");
  PollRun run = poll({"--port", "1", "--timeout", "200", "--read", "40001", "1"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.lines, Lines{"time-out (263)"});
  run = poll({"--port", "1", "--write", "30001", "5"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.lines, Lines{"function code not supported (261)"});
  run = poll({"--port", "2", "--read", "40001", "1"});  // nothing published as COM2
  EXPECT_EQ(run.exitStatus, 1);
  // Only standard output is captured here, so whatever is reported about COM2 does not appear
  // among the lines.
  EXPECT_TRUE(run.lines.empty());
  // A command line the parser refuses ends with exit status 2, where the failures above end with
  // 1.
  run = poll({"--port", "1", "--read", "40001"});
  EXPECT_EQ(run.exitStatus, 2);
}

TEST_F(PollerProgram, APortThatCannotBeOpenedSaysWhy) {
  // COM2 in the private COM folder is made a symbolic link, first to a path that does not exist
  // and then to /dev/null. Each message names both the link and its target. Each link is removed
  // so the next symlink call can create it again.
  const std::string com2 = dirs_.comDir() + "/COM2";
  ASSERT_EQ(symlink("/nonexistent/ttyUSB9", com2.c_str()), 0);
  PollRun run = poll({"--port", "2", "--read", "40001", "1"}, true);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.lines, Lines{"brennix-poll: cannot open COM2: no such device (" + com2 +
                             " -> /nonexistent/ttyUSB9)"});
  unlink(com2.c_str());
  ASSERT_EQ(symlink("/dev/null", com2.c_str()), 0);
  run = poll({"--port", "2", "--read", "40001", "1"}, true);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.lines, Lines{"brennix-poll: cannot open COM2: not a serial device (" + com2 +
                             " -> /dev/null: a device that is no terminal)"});
  unlink(com2.c_str());
}

}  // namespace
