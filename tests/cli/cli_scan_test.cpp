// kelmora scan against the governor simulator set to one line setting, framing and address, on a
// port that is not COM1, with no other device to try (the device folder is an empty one of the
// test's own): it finds the governor where it is, reports none where nothing answers, stops on
// Ctrl+C, and with --save leaves a port that the next command reads the governor on.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "kelmora_runner.h"
#include "link_test_env.h"

namespace {

using clitest::KelmoraRun;

std::string Describe(const KelmoraRun& run) {
  return "exit " + std::to_string(run.status) + "\nstdout:\n" + run.out + "\nstderr:\n" + run.err;
}

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

class CliScan : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(devDir());
    ::setenv("KELMORA_DEV_DIR", devDir().c_str(), 1);
  }
  void TearDown() override { ::unsetenv("KELMORA_DEV_DIR"); }
  std::string devDir() const { return env.root() + "/dev"; }
  void startSim(const std::vector<std::string>& args) {
    std::string error;
    ASSERT_TRUE(env.startSim(error, args)) << error;
  }
  KelmoraRun kelmora(const std::vector<std::string>& args) { return clitest::RunKelmora(args, env.root()); }

  linktest::LinkTestEnv env;
};

struct ScanCase {
  const char* name;
  std::vector<std::string> simArgs;
  std::vector<std::string> scanArgs;  // after "scan"
  const char* settings;               // the "Settings:" line expected
  const char* key;
};

void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.name; }

class ScanFinds : public CliScan, public testing::WithParamInterface<ScanCase> {};

TEST_P(ScanFinds, TheGovernorAtItsSettingsAndAddress) {
  const ScanCase& c = GetParam();
  startSim(c.simArgs);
  std::vector<std::string> args{"scan"};
  args.insert(args.end(), c.scanArgs.begin(), c.scanArgs.end());
  const KelmoraRun run = kelmora(args);
  ASSERT_EQ(run.status, 0) << Describe(run);
  EXPECT_TRUE(Contains(run.out, "Port: COM3\n")) << Describe(run);
  EXPECT_TRUE(Contains(run.out, std::string("Settings: ") + c.settings + "\n")) << Describe(run);
  EXPECT_TRUE(Contains(run.out, std::string("Key: ") + c.key + "\n")) << Describe(run);
  // Without --save nothing is remembered.
  EXPECT_FALSE(std::filesystem::exists(env.root() + "/CommPort.txt"));
}

// A few representative settings rather than every combination: each speed family, parity,
// stop bits, both framings and an address other than 1; the filters keep the slow ones short.
INSTANTIATE_TEST_SUITE_P(
    Settings, ScanFinds,
    testing::Values(
        ScanCase{"any_line_first_try", {"--port", "3"}, {}, "9600 baud, 8 data bits, none parity, 1 stop bit, RTU, slave address 1",
                 "840001223"},
        ScanCase{"even_19200", {"--port", "3", "--baud", "19200", "--parity", "even", "--stop", "1"}, {},
                 "19200 baud, 8 data bits, even parity, 1 stop bit, RTU, slave address 1", "840001223"},
        ScanCase{"odd_two_stop_ascii_38400",
                 {"--port", "3", "--baud", "38400", "--parity", "odd", "--stop", "2", "--framing", "ascii"},
                 {},
                 "38400 baud, 8 data bits, odd parity, 2 stop bits, ASCII, slave address 1",
                 "840001223"},
        ScanCase{"ascii_4800_basic",
                 {"--model", "basic", "--port", "3", "--baud", "4800", "--parity", "none", "--stop", "2", "--framing", "ascii"},
                 {"--port", "COM3"},
                 "4800 baud, 8 data bits, none parity, 2 stop bits, ASCII, slave address 1",
                 "520000012"},
        ScanCase{"legacy_1200_rtu",
                 {"--model", "7630", "--port", "3", "--baud", "1200", "--parity", "even", "--stop", "1"},
                 {"--framing", "rtu"},
                 "1200 baud, 8 data bits, even parity, 1 stop bit, RTU, slave address 1",
                 "763000000"},
        ScanCase{"last_speed_115200",
                 {"--port", "3", "--baud", "115200", "--parity", "none", "--stop", "1"},
                 {"--framing", "rtu", "--parity", "none"},
                 "115200 baud, 8 data bits, none parity, 1 stop bit, RTU, slave address 1",
                 "840001223"},
        ScanCase{"address_17_at_2400",
                 {"--port", "3", "--address", "17", "--baud", "2400", "--parity", "even", "--stop", "1"},
                 {"--all-addresses", "--baud", "2400", "--parity", "even", "--stop", "1", "--framing", "rtu"},
                 "2400 baud, 8 data bits, even parity, 1 stop bit, RTU, slave address 17",
                 "840001223"}),
    [](const testing::TestParamInfo<ScanCase>& test) { return std::string(test.param.name); });

TEST_F(CliScan, ReportsNoneWhenNothingAnswers) {
  // No port at all.
  const KelmoraRun nothing = kelmora({"scan"});
  EXPECT_EQ(nothing.status, 1) << Describe(nothing);
  EXPECT_TRUE(Contains(nothing.err, "no serial port found")) << Describe(nothing);

  // A governor on a line setting the scan is told not to try, and a silent one.
  startSim({"--port", "3", "--baud", "57600"});
  const KelmoraRun other = kelmora({"scan", "--baud", "9600"});
  EXPECT_EQ(other.status, 1) << Describe(other);
  EXPECT_TRUE(other.out.empty()) << Describe(other);
  EXPECT_TRUE(Contains(other.err, "no governor answered (12 tries)")) << Describe(other);
  EXPECT_TRUE(Contains(other.err, "scanning COM3")) << Describe(other);
}

TEST_F(CliScan, CtrlCStopsTheScanCleanly) {
  startSim({"--port", "3"});
  ASSERT_EQ(env.simCommand("fault silent"), "ok fault silent");
  const clitest::StartedKelmora started = clitest::StartKelmora({"scan"}, env.root());
  ASSERT_GT(started.pid, 0);
  // Once it is scanning (its first progress line), Ctrl+C.
  const bool scanning = linktest::waitUntil(
      [&] { return Contains(clitest::ReadWholeFile(env.root() + "/kelmora.err"), "scanning"); }, clitest::kRunTimeoutMs);
  ::kill(started.pid, SIGINT);
  const KelmoraRun run = clitest::WaitKelmora(started, env.root());
  ASSERT_TRUE(scanning) << Describe(run);
  EXPECT_EQ(run.status, 1) << Describe(run);
  EXPECT_TRUE(Contains(run.err, "scan stopped after")) << Describe(run);
  // The port was let go: the governor answers the next command there.
  ASSERT_EQ(env.simCommand("fault none"), "ok fault none");
  const KelmoraRun identify = kelmora({"identify", "--port", "COM3"});
  EXPECT_EQ(identify.status, 0) << Describe(identify);
}

TEST_F(CliScan, SaveRemembersThePortAndItsSettingsForTheNextCommand) {
  // COM6 is beyond the Port menu's four: the device gets the first free entry, COM1.
  startSim({"--port", "6", "--baud", "19200", "--parity", "even", "--stop", "2"});
  const KelmoraRun scan = kelmora({"scan", "--save"});
  ASSERT_EQ(scan.status, 0) << Describe(scan);
  EXPECT_TRUE(Contains(scan.out, "Port: COM6\n")) << Describe(scan);
  EXPECT_TRUE(Contains(scan.err, "COM1 now names")) << Describe(scan);
  EXPECT_EQ(clitest::ReadWholeFile(env.root() + "/CommPort.txt"), "1\r\n");

  // The next command, on the remembered port with the remembered settings, reads the governor.
  const KelmoraRun identify = kelmora({"identify"});
  EXPECT_EQ(identify.status, 0) << Describe(identify);
  EXPECT_TRUE(Contains(identify.out, "Key: 840001223\n")) << Describe(identify);
}

}  // namespace
