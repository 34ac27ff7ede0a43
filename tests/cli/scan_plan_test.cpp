// What a scan tries, in which order and how long it waits at each setting.
#include <gtest/gtest.h>

#include "tool/scan/governor_scan.h"
#include "tool/scan/scan_lines.h"
#include "tool/scan/scan_ports.h"

namespace {

// Turns each line setting into its short text, such as "9600 8N1 RTU", so order can be checked as
// strings.
std::vector<std::string> Texts(const std::vector<ScanLine>& lines) {
  std::vector<std::string> texts;
  for (const ScanLine& line : lines) texts.push_back(LineText(line));
  return texts;
}

// 8 speeds × 3 parities × 2 stop bits × 2 framings gives 96 settings. Each speed fills a block of
// 12, in which framing varies fastest, then stop bits, then parity as none, even, odd. The speed
// of every 12th entry therefore gives the speed order.
TEST(ScanLines, NineSixHundredFirstThenEachSpeedWithParitiesStopBitsAndFramings) {
  const std::vector<ScanLine> lines = ScanLines({});
  ASSERT_EQ(lines.size(), 8u * 3u * 2u * 2u);
  const std::vector<std::string> first = Texts({lines.begin(), lines.begin() + 12});
  EXPECT_EQ(first, (std::vector<std::string>{"9600 8N1 RTU", "9600 8N1 ASCII", "9600 8N2 RTU", "9600 8N2 ASCII",
                                             "9600 8E1 RTU", "9600 8E1 ASCII", "9600 8E2 RTU", "9600 8E2 ASCII",
                                             "9600 8O1 RTU", "9600 8O1 ASCII", "9600 8O2 RTU", "9600 8O2 ASCII"}));
  std::vector<uint32_t> speeds;
  for (size_t i = 0; i < lines.size(); i += 12) speeds.push_back(lines[i].baudRate);
  EXPECT_EQ(speeds, (std::vector<uint32_t>{9600, 19200, 38400, 4800, 2400, 1200, 57600, 115200}));
}

TEST(ScanLines, AFilterKeepsOnlyTheSettingsGiven) {
  // Unset filter fields match anything and set ones narrow the list; a speed outside the known
  // eight leaves it empty.
  ScanFilter filter;
  filter.baudRate = 19200;
  filter.framing = ScanFraming::Ascii;
  EXPECT_EQ(Texts(ScanLines(filter)), (std::vector<std::string>{"19200 8N1 ASCII", "19200 8N2 ASCII", "19200 8E1 ASCII",
                                                                "19200 8E2 ASCII", "19200 8O1 ASCII", "19200 8O2 ASCII"}));
  filter.parity = kParityOdd;
  filter.stopBits = 2;
  EXPECT_EQ(Texts(ScanLines(filter)), (std::vector<std::string>{"19200 8O2 ASCII"}));
  filter.baudRate = 14400;  // not a speed the scan knows
  EXPECT_TRUE(ScanLines(filter).empty());
}

TEST(ScanLines, TimeOutIsTheExchangeOnTheLinePlusTheAnswerTime) {
  // 23 bytes of 10 bits at 9600 baud: 24 ms; 52 characters of 12 bits at 1200 baud: 520 ms.
  EXPECT_EQ(ProbeTimeoutMs({9600, kParityNone, 1, ScanFraming::Rtu}, 100), 124);
  EXPECT_EQ(ProbeTimeoutMs({1200, kParityEven, 2, ScanFraming::Ascii}, 100), 620);
  EXPECT_EQ(ProbeTimeoutMs({115200, kParityNone, 1, ScanFraming::Rtu}, 0), 2);
  // Slower settings never wait less than faster ones.
  EXPECT_GT(ProbeTimeoutMs({4800, kParityNone, 1, ScanFraming::Rtu}, 100),
            ProbeTimeoutMs({9600, kParityNone, 1, ScanFraming::Rtu}, 100));
}

// Milliseconds are rounded up to whole seconds, so 1 ms shows as 0:01; 65000 ms is 65 s, shown as
// 1:05.
TEST(ScanProgress, TimeLeftInMinutesAndSecondsRoundedUp) {
  EXPECT_EQ(DurationText(0), "0:00");
  EXPECT_EQ(DurationText(1), "0:01");
  EXPECT_EQ(DurationText(65000), "1:05");
  EXPECT_EQ(DurationText(600000), "10:00");
}

// "COM3" gives number 3 and some device path. A path is kept as given and also serves as the
// label. A bare device name and COM0 give no device.
TEST(ScanPorts, APortIsNamedByItsComNumberOrItsDevicePath) {
  EXPECT_EQ(NamedScanPort("COM3").comNumber, 3);
  EXPECT_FALSE(NamedScanPort("COM3").device.empty());
  EXPECT_EQ(NamedScanPort("/dev/no-such-adapter").device, "/dev/no-such-adapter");
  EXPECT_EQ(NamedScanPort("/dev/no-such-adapter").label(), "/dev/no-such-adapter");
  EXPECT_TRUE(NamedScanPort("ttyUSB0").device.empty());
  EXPECT_TRUE(NamedScanPort("COM0").device.empty());
}

}  // namespace
