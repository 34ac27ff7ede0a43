/*
 * Tests SerialPort and applyLineSettings on a pseudo-terminal pair: the port under test opens the
 * terminal side, and the fixture reads and writes the controlling side as the device would. Line
 * settings are checked twice, once as a pure termios mapping and once as what actually reaches the
 * terminal. The remaining tests cover raw byte transfer, timeouts, hang-up, exclusivity and a
 * closed port.
 */
#include "platform/serial_port.h"

#include "platform/serial_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Waits that should end almost at once get this long a limit, so a slow machine does not fail a
// test while a broken wait still ends.
constexpr int kPatientMs = 10000;

// A pseudo-terminal pair: the port under test opens the terminal side, the test plays the
// device on the controlling side.
class SerialPortTest : public ::testing::Test {
 protected:
  // Every test starts with port_ already open; grantpt and unlockpt must succeed before ptsname
  // gives a path that can be opened.
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    const char* name = ptsname(master_);
    ASSERT_NE(name, nullptr);
    devicePath_ = name;
    ASSERT_TRUE(port_.open(devicePath_));
  }
  void TearDown() override {
    port_.close();
    if (master_ >= 0) close(master_);
  }

  // Reads from the device side until `count` bytes came or the patience ran out.
  std::string deviceReceives(size_t count) const {
    std::string got;
    while (got.size() < count) {
      pollfd watch{master_, POLLIN, 0};
      // A poll that times out or fails ends the loop, so the result may be shorter than count.
      if (poll(&watch, 1, kPatientMs) != 1) break;
      char buffer[256];
      // Reads at most what is still missing, so bytes beyond count stay queued for a later call.
      const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - got.size()));
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  void deviceSends(const std::string& bytes) const {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void waitUntilPortHasInput() const {
    // Waits on the port's own descriptor, so a following read with a short time-out finds the
    // bytes already there.
    pollfd watch{port_.fd(), POLLIN, 0};
    ASSERT_EQ(poll(&watch, 1, kPatientMs), 1);
  }
  termios currentAttributes() const {
    termios attributes{};
    EXPECT_EQ(tcgetattr(port_.fd(), &attributes), 0);
    return attributes;
  }

  int master_ = -1;
  std::string devicePath_;
  SerialPort port_;
};

struct LineCase {
  const char* name;
  LineSettings settings;
  speed_t speed;
  tcflag_t size;
  tcflag_t parityBits;  // of PARENB | PARODD | CMSPAR
  bool twoStopBits;
};

// Settings are given as rate, parity code, stop bits code, data bits and CTS flow; parity codes 0
// to 4 expect none, odd, even, mark and space, and stop bits codes 1 and 2 both expect CSTOPB.
const LineCase kLineCases[] = {
    {"Baud9600_8N1", {9600, 0, 0, 8, false, false}, B9600, CS8, 0, false},
    {"Baud19200_7E1", {19200, 2, 0, 7, false, false}, B19200, CS7, PARENB, false},
    {"Baud115200_8O2_Cts", {115200, 1, 2, 8, true, false}, B115200, CS8, PARENB | PARODD, true},
    {"Baud300_5Mark1_5", {300, 3, 1, 5, false, true}, B300, CS5, PARENB | CMSPAR | PARODD, true},
    {"Baud38400_6Space1", {38400, 4, 0, 6, false, false}, B38400, CS6, PARENB | CMSPAR, false},
};

class LineSettingsTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineSettingsTest, MapToRawTermiosAttributes) {
  const LineCase& c = GetParam();
  termios attributes{};
  // Starts from cooked, two-stop-bit, flow-controlled attributes with parity, so each expectation
  // proves applyLineSettings cleared or replaced a set bit.
  attributes.c_lflag = ICANON | ECHO | ISIG;
  attributes.c_cflag = CSTOPB | CRTSCTS | PARENB;
  ASSERT_TRUE(applyLineSettings(c.settings, attributes));
  EXPECT_EQ(cfgetospeed(&attributes), c.speed);
  EXPECT_EQ(cfgetispeed(&attributes), c.speed);
  EXPECT_EQ(attributes.c_cflag & CSIZE, c.size);
  EXPECT_EQ(attributes.c_cflag & (PARENB | PARODD | CMSPAR), c.parityBits);
  // Input parity checking is on exactly when some parity is chosen.
  EXPECT_EQ((attributes.c_iflag & INPCK) != 0, c.parityBits != 0);
  EXPECT_EQ((attributes.c_cflag & CSTOPB) != 0, c.twoStopBits);
  EXPECT_EQ((attributes.c_cflag & CRTSCTS) != 0, c.settings.ctsFlow);
  EXPECT_EQ(attributes.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(attributes.c_lflag & (ICANON | ECHO | ISIG), 0u);
  // VMIN 0 keeps a read from blocking for a byte count, leaving the waiting to the caller's
  // time-out.
  EXPECT_EQ(attributes.c_cc[VMIN], 0);
}

// A pseudo-terminal keeps the rate, the stop bits and the flow control (it forces 8 data bits
// and no parity).
class PseudoTerminalLineTest : public SerialPortTest,
                               public ::testing::WithParamInterface<LineCase> {};

TEST_P(PseudoTerminalLineTest, SettingsReachTheTerminal) {
  const LineCase& c = GetParam();
  ASSERT_TRUE(port_.configure(c.settings));
  const termios attributes = currentAttributes();
  EXPECT_EQ(cfgetospeed(&attributes), c.speed);
  EXPECT_EQ((attributes.c_cflag & CSTOPB) != 0, c.twoStopBits);
  EXPECT_EQ((attributes.c_cflag & CRTSCTS) != 0, c.settings.ctsFlow);
  EXPECT_EQ(attributes.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

// Names each instance after its case, e.g.
// Lines/LineSettingsTest.MapToRawTermiosAttributes/Baud9600_8N1.
std::string lineCaseName(const ::testing::TestParamInfo<LineCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Lines, LineSettingsTest, ::testing::ValuesIn(kLineCases), lineCaseName);
INSTANTIATE_TEST_SUITE_P(Lines, PseudoTerminalLineTest, ::testing::ValuesIn(kLineCases),
                         lineCaseName);

TEST(LineSettingsRefusalTest, UnsupportedSettingsLeaveTheAttributesAlone) {
  // Rates with no termios constant, a zero rate, data bits outside 5 to 8, parity code 5 and stop
  // bits code 3 are each refused.
  const LineSettings refused[] = {
      {14400, 0, 0, 8, false, false}, {56000, 0, 0, 8, false, false},
      {128000, 0, 0, 8, false, false}, {256000, 0, 0, 8, false, false},
      {0, 0, 0, 8, false, false},     {9600, 0, 0, 4, false, false},
      {9600, 0, 0, 9, false, false},  {9600, 5, 0, 8, false, false},
      {9600, 0, 3, 8, false, false},
  };
  for (const LineSettings& settings : refused) {
    termios attributes{};
    attributes.c_cflag = CS7 | PARENB;
    attributes.c_lflag = ICANON;
    EXPECT_FALSE(applyLineSettings(settings, attributes)) << settings.baudRate;
    // A refused call must leave the attributes exactly as given, so a caller can rely on it
    // changing nothing.
    EXPECT_EQ(attributes.c_cflag, static_cast<tcflag_t>(CS7 | PARENB));
    EXPECT_EQ(attributes.c_lflag, static_cast<tcflag_t>(ICANON));
  }
}

TEST_F(SerialPortTest, RefusedSettingsLeaveTheLineAlone) {
  // The final check finds B9600 after two refused calls, so the default settings' rate stays in
  // force.
  ASSERT_TRUE(port_.configure(LineSettings{}));
  EXPECT_FALSE(port_.configure(LineSettings{14400, 0, 0, 8, false, false}));
  EXPECT_FALSE(port_.configure(LineSettings{9600, 0, 0, 9, false, false}));
  const termios attributes = currentAttributes();
  EXPECT_EQ(cfgetospeed(&attributes), B9600);
}

// The kernel refuses a change of parity or data bits alone on a pseudo-terminal (EINVAL, as
// nothing it was asked could be done); the line is still usable, so the settings count as
// applied, as they do when the rate changes with them.
TEST_F(SerialPortTest, ParityOrDataBitsAloneChangedOnAPseudoTerminalAreAccepted) {
  ASSERT_TRUE(port_.configure(LineSettings{9600, 0, 0, 8, false, false}));
  // Only parity changes here; the next call changes parity, stop bits and data bits at once.
  EXPECT_TRUE(port_.configure(LineSettings{9600, 2, 0, 8, false, false})) << port_.failure();
  EXPECT_TRUE(port_.configure(LineSettings{9600, 1, 2, 7, false, false})) << port_.failure();
  EXPECT_EQ(port_.failure(), "");
  const termios attributes = currentAttributes();
  EXPECT_EQ(cfgetospeed(&attributes), B9600);
  EXPECT_NE(attributes.c_cflag & CSTOPB, 0u);  // what could be applied was
  EXPECT_NE(attributes.c_iflag & INPCK, 0u);   // parity is checked ...
  EXPECT_NE(attributes.c_cflag & PARODD, 0u);  // ... and odd
  const uint8_t byte = 0x42;
  EXPECT_EQ(port_.write(&byte, 1, kPatientMs), 1u);
  EXPECT_EQ(deviceReceives(1), "\x42");
}

TEST_F(SerialPortTest, RefusedSettingsSayWhy) {
  EXPECT_FALSE(port_.configure(LineSettings{14400, 0, 0, 8, false, false}));
  EXPECT_EQ(port_.failure(),
            "line settings not supported (14400 baud, 8 data bits, parity code 0, stop bits code 0)");
}

// One port set again and again, as a scan of line settings does: every change is taken, and the
// parity check (what a pseudo-terminal keeps of the parity) follows the settings, also back to
// none and from one parity to another.
TEST_F(SerialPortTest, SettingsChangeOneAfterAnother) {
  struct Step {
    uint8_t parity;
    uint8_t stopBits;
  };
  // Repeated steps such as {2, 0} twice check that setting the same values again succeeds, and {1,
  // 0} after {0, 0} checks the move away from no parity.
  const Step steps[] = {{0, 0}, {2, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 0}, {0, 0}, {1, 0}, {2, 2}, {0, 2}};
  for (const Step& step : steps) {
    LineSettings settings;
    settings.baudRate = 19200;
    settings.parity = step.parity;
    settings.stopBits = step.stopBits;
    ASSERT_TRUE(port_.configure(settings)) << int(step.parity) << " " << int(step.stopBits);
    const termios attributes = currentAttributes();
    EXPECT_EQ((attributes.c_iflag & INPCK) != 0, step.parity != 0) << int(step.parity);
    // PARODD must also be cleared when going from odd to even, not only set when odd is chosen.
    EXPECT_EQ((attributes.c_cflag & PARODD) != 0, step.parity == 1) << int(step.parity);
    EXPECT_EQ((attributes.c_cflag & CSTOPB) != 0, step.stopBits == 2);
    EXPECT_EQ(cfgetospeed(&attributes), B19200);
  }
}

TEST_F(SerialPortTest, BytesTravelBothWaysUnchanged) {
  ASSERT_TRUE(port_.configure(LineSettings{}));
  // Bytes a cooked terminal would alter: CR, LF, XON/XOFF, interrupt, NUL, 0xFF.
  const std::string request("\x01\x03\r\n\x11\x13\x03\x00\xff", 9);
  // A line that was not raw would translate or swallow some of these bytes, so equality on both
  // sides proves the line is raw.
  EXPECT_EQ(port_.write(reinterpret_cast<const uint8_t*>(request.data()), request.size(), kPatientMs),
            request.size());
  port_.drain();
  EXPECT_EQ(deviceReceives(request.size()), request);

  const std::string reply("\x01\x03\x02\x00\x2a\r\n\x7f", 8);
  deviceSends(reply);
  std::vector<uint8_t> got(reply.size());
  ASSERT_EQ(port_.read(got.data(), got.size(), kPatientMs), reply.size());
  EXPECT_EQ(std::string(got.begin(), got.end()), reply);
}

TEST_F(SerialPortTest, ReadCollectsPiecesUntilTheCountIsComplete) {
  // The device sends three pieces 30 ms apart, so read must keep waiting after a partial result
  // until all nine bytes are in.
  std::thread device([&] {
    for (const char* piece : {"abc", "def", "ghi"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      deviceSends(piece);
    }
  });
  uint8_t got[9] = {};
  EXPECT_EQ(port_.read(got, sizeof got, kPatientMs), sizeof got);
  device.join();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), sizeof got), "abcdefghi");
}

TEST_F(SerialPortTest, ReadEndsAtTheTimeoutWithWhatCame) {
  uint8_t got[16] = {};
  // With nothing sent, read returns 0 once its 50 ms are up.
  EXPECT_EQ(port_.read(got, sizeof got, 50), 0u);
  deviceSends("xyz");
  waitUntilPortHasInput();
  EXPECT_EQ(port_.read(got, sizeof got, 100), 3u);
  // A zero time-out with nothing waiting returns 0 at once.
  EXPECT_EQ(port_.read(got, sizeof got, 0), 0u);
}

TEST_F(SerialPortTest, WriteGivesUpAtTheTimeoutWhenNobodyReads) {
  // One MiB is expected to exceed what the pseudo-terminal holds with nobody reading, so write
  // stops at 200 ms with a partial count.
  const std::vector<uint8_t> flood(1 << 20, 0x55);
  const size_t written = port_.write(flood.data(), flood.size(), 200);
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, flood.size());
}

TEST_F(SerialPortTest, PurgeDiscardsWaitingInput) {
  deviceSends("stale");
  waitUntilPortHasInput();
  // The queued bytes are gone, so the next read times out with 0.
  port_.purge();
  uint8_t got[8] = {};
  EXPECT_EQ(port_.read(got, sizeof got, 50), 0u);
}

TEST_F(SerialPortTest, RtsOnAPseudoTerminalIsIgnored) {
  // A pseudo-terminal has no RTS line; the calls must neither close the port nor disturb later
  // writes.
  port_.setRts(true);
  port_.setRts(false);
  EXPECT_TRUE(port_.isOpen());
  const uint8_t byte = 0x42;
  EXPECT_EQ(port_.write(&byte, 1, kPatientMs), 1u);
  EXPECT_EQ(deviceReceives(1), "\x42");
}

TEST_F(SerialPortTest, PortIsExclusive) {
  SerialPort second;
  // port_ already holds the device, so a second open fails until port_ closes.
  EXPECT_FALSE(second.open(devicePath_));
  port_.close();
  EXPECT_TRUE(second.open(devicePath_));
}

TEST_F(SerialPortTest, ReadReturnsWhenTheOtherEndHangsUp) {
  // Closing the controlling side hangs up the terminal side.
  close(master_);
  master_ = -1;
  uint8_t got[4] = {};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port_.read(got, sizeof got, 60000), 0u);
  // Far below the time-out: a hung-up line ends the read instead of being polled for a minute.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(SerialPortClosedTest, ClosedPortRefusesEverythingQuietly) {
  SerialPort port;
  // On a port whose open failed, every call returns false or 0, and the calls returning nothing
  // must simply do nothing.
  EXPECT_FALSE(port.open("/nonexistent/ttyS99"));
  EXPECT_FALSE(port.isOpen());
  EXPECT_FALSE(port.configure(LineSettings{}));
  uint8_t byte = 0;
  EXPECT_EQ(port.write(&byte, 1, 10), 0u);
  EXPECT_EQ(port.read(&byte, 1, 10), 0u);
  port.purge();
  port.setRts(true);
  port.drain();
}

TEST(SerialPortClosedTest, NonTerminalIsRefused) {
  SerialPort port;
  // /dev/null can be opened but is no terminal, so open must still fail.
  EXPECT_FALSE(port.open("/dev/null"));
}

}  // namespace
}  // namespace platform
