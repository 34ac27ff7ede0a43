// The line devices the modem list names, and the dials refused before a line is touched or
// when the line cannot be used.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "brennix/brennix.h"
#include "platform/serial_port.h"
#include "support/modem_sim_process.h"

namespace modem_test {
namespace {

// Copies the text GetCallState returns into a string, so the local buffer can go out of scope.
std::string callState() {
  char text[64];
  return GetCallState(text, sizeof text);
}

class LineDevicesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { privateComDir(); }

  // Clears the list path set by ListIsReadAgainAndItsPathCanBeChosen, so later tests read the
  // default list again.
  void TearDown() override { unsetenv("BRENNIX_MODEMS"); }

  int32_t dialDevice(int32_t device, const char* number) {
    DialRequest request{};
    // Copies at most size minus one characters into a zero-filled request, so the number always
    // ends with a terminator.
    std::strncpy(request.phoneNumber, number, sizeof request.phoneNumber - 1);
    request.framing = MB_FRAMING_RTU;
    request.timeoutMs = 1000;
    return DialCall(device, &request);
  }
};

TEST_F(LineDevicesTest, ListedDevicesAreCountedAndNamed) {
  // Of these eight lines only four count as devices. The comment, the blank line, the line with no
  // equals sign and the line with no path are skipped. An empty name and a name with bytes outside
  // ASCII both still count, and both are shown as Line Unnamed. Spaces around the name are
  // trimmed.
  writeModemList({"# bench set-up", "", "Bench modem = COM8", "no equals sign",
                            " = /dev/null", "Caf\xc3\xa9 = COM7", "Without a path =",
                            "  Spaced name   =   /dev/ttyS3  "});
  ASSERT_EQ(NumberOfLineDevices(), 4);
  char name[64];
  const char* expected[] = {"Bench modem", "Line Unnamed", "Line Unnamed", "Spaced name"};
  for (int32_t device = 0; device < 4; ++device) {
    ASSERT_EQ(GetLineDeviceName(device, name, sizeof name), 1);
    EXPECT_STREQ(name, expected[device]);
  }
  // A six-byte buffer holds five characters plus the terminator, so the name is cut to Bench and
  // the call still returns 1.
  char small[6] = "?????";
  EXPECT_EQ(GetLineDeviceName(0, small, sizeof small), 1);
  EXPECT_STREQ(small, "Bench");
  // Index 4 is one past the last device; an index out of range, a zero size and a null buffer all
  // return 0.
  EXPECT_EQ(GetLineDeviceName(4, name, sizeof name), 0);
  EXPECT_EQ(GetLineDeviceName(-1, name, sizeof name), 0);
  EXPECT_EQ(GetLineDeviceName(0, name, 0), 0);
  EXPECT_EQ(GetLineDeviceName(0, nullptr, 10), 0);
}

TEST_F(LineDevicesTest, ListIsReadAgainAndItsPathCanBeChosen) {
  writeModemList({"One = COM8"});
  EXPECT_EQ(NumberOfLineDevices(), 1);
  writeModemList({"One = COM8", "Two = COM9"});
  EXPECT_EQ(NumberOfLineDevices(), 2);
  setenv("BRENNIX_MODEMS", (privateComDir() + "/missing.conf").c_str(), 1);
  EXPECT_EQ(NumberOfLineDevices(), 0);
}

TEST_F(LineDevicesTest, DialsRefusedBeforeTheLineIsTouched) {
  writeModemList({"Modem = /dev/null"});
  ASSERT_EQ(NumberOfLineDevices(), 1);
  struct Case {
    int32_t device;
    const char* number;
    const char* state;
  };
  // Device 1 is past the one listed device. The other numbers are empty, hold a carriage return,
  // or end in a semicolon, and each is refused with the state text shown.
  const Case cases[] = {
      {1, "5550100", "Invalid Line Device Id"},
      {-1, "5550100", "Invalid Line Device Id"},
      {0, "", "LINEERR_INVALADDRESS"},
      {0, "555\rATH", "LINEERR_INVALADDRESS"},
      {0, "555;", "LINEERR_INVALADDRESS"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dialDevice(c.device, c.number), -1) << c.number;
    EXPECT_EQ(callState(), c.state) << c.number;
  }
  EXPECT_EQ(DialCall(0, nullptr), -1);
  EXPECT_EQ(callState(), "LINEERR_INVALPOINTER");
  // Filling every byte leaves no terminator in phoneNumber, and the dial is refused as an invalid
  // address.
  DialRequest unterminated{};
  std::memset(unterminated.phoneNumber, '5', sizeof unterminated.phoneNumber);
  EXPECT_EQ(DialCall(0, &unterminated), -1);
  EXPECT_EQ(callState(), "LINEERR_INVALADDRESS");
  char tiny[4];
  // A four-byte buffer gets three characters plus the terminator, and the returned text is that
  // cut copy.
  EXPECT_STREQ(GetCallState(tiny, sizeof tiny), "LIN");
}

TEST_F(LineDevicesTest, LineThatCannotBeUsedEndsTheDial) {
  // A device that does not exist, one held by another program, and a modem that never answers
  // (a pseudo-terminal nobody serves). The line of the last is closed at once.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // silent is a terminal with no one serving its controlling side. heldPath is opened here through
  // SerialPort before the dial, so the library finds it already taken.
  const std::string silent = ptsname(master);
  platform::SerialPort held;
  const int heldMaster = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_EQ(grantpt(heldMaster), 0);
  ASSERT_EQ(unlockpt(heldMaster), 0);
  const std::string heldPath = ptsname(heldMaster);
  ASSERT_TRUE(held.open(heldPath));
  writeModemList({"Gone = /dev/kelmora-no-such-modem", "Held = " + heldPath,
                            "Silent = " + silent});
  ASSERT_EQ(NumberOfLineDevices(), 3);

  // Device 0 names a path that does not exist.
  EXPECT_EQ(dialDevice(0, "1"), -1);
  EXPECT_EQ(callState(), "Unable to use line");
  EXPECT_EQ(dialDevice(1, "1"), -1);
  EXPECT_EQ(callState(), "Line is already in use");
  EXPECT_EQ(dialDevice(2, "1"), -1);
  EXPECT_EQ(callState(), "Unable to use line");
  platform::SerialPort again;
  EXPECT_TRUE(again.open(silent)) << "the line of the failed dial is still held";
  // Its record was given back too.
  EXPECT_EQ(CloseConnection(1), MB_ERR_INVALID_ID);
  close(heldMaster);
  close(master);
}

}  // namespace
}  // namespace modem_test
