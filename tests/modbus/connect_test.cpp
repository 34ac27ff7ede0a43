// Serial connects: argument checks, the nine records, id reuse, failed connects that must give
// their record back and say why, and line settings a pseudo-terminal only partly takes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "brennix/brennix.h"
#include "support/private_runtime.h"
#include "support/response_window.h"

namespace brennix_test {
namespace {

class ConnectTest : public testing::Test {
 protected:
  void TearDown() override {
    // Every id is closed whatever the test left open, so the next test again gets id 1 first;
    // closing an id that is not open only returns an error.
    for (int32_t id = 1; id <= MB_CONNECTIONS; ++id) CloseConnection(id);
  }
};

TEST_F(ConnectTest, BadArgumentsFailWithoutTakingARecord) {
  PtyPort port(1);
  const SerialSettings settings = settings9600();
  struct Case {
    const char* name;
    int32_t port;
    int32_t timeoutMs;
    const SerialSettings* settings;
  } const cases[] = {
      {"port 0", 0, 1000, &settings},
      {"port 10", 10, 1000, &settings},
      {"time-out 49 ms", 1, 49, &settings},
      {"no settings record", 1, 1000, nullptr},
  };
  // All four serial framings apply the same argument checks.
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectRTU(c.port, c.timeoutMs, c.settings), -1) << c.name;
    EXPECT_EQ(ConnectASCII(c.port, c.timeoutMs, c.settings), -1) << c.name;
    EXPECT_EQ(ConnectDanielsRTU(c.port, c.timeoutMs, c.settings), -1) << c.name;
    EXPECT_EQ(ConnectDanielsASCII(c.port, c.timeoutMs, c.settings), -1) << c.name;
  }
  // After sixteen refused connects the first record is still free, so none of them took one.
  EXPECT_EQ(ConnectRTU(1, 50, &settings), 1);
}

TEST_F(ConnectTest, FailedSetUpReleasesTheRecord) {
  PtyPort port(2);
  // A link named COMn in the runtime's COM folder is the device that port n opens; here it points
  // at a path that does not exist.
  const std::string missing = privateRuntime().comDir + "/COM3";
  ASSERT_EQ(symlink("/nonexistent/device", missing.c_str()), 0);
  const SerialSettings settings = settings9600();
  EXPECT_EQ(ConnectRTU(3, 1000, &settings), -1);  // the device cannot be opened

  SerialSettings oddRate = settings;
  oddRate.baudRate = 14400;
  // 14400 baud is refused, as are 9 data bits below, and both connects still return -1.
  EXPECT_EQ(ConnectRTU(2, 1000, &oddRate), -1);  // the line settings are refused
  SerialSettings badBits = settings;
  badBits.dataBits = 9;
  EXPECT_EQ(ConnectASCII(2, 1000, &badBits), -1);

  // Getting id 1 shows that the three failed connects gave their records back.
  EXPECT_EQ(ConnectRTU(2, 1000, &settings), 1);  // nothing was left in use
  unlink(missing.c_str());
}

TEST_F(ConnectTest, NineRecordsThenNoneAndClosedIdsComeBackFirst) {
  std::vector<std::unique_ptr<PtyPort>> ports;
  for (int com = 1; com <= 9; ++com) ports.push_back(std::make_unique<PtyPort>(com));
  const SerialSettings settings = settings9600();
  // Ids are handed out in order, so port n gets id n.
  for (int32_t com = 1; com <= 9; ++com) ASSERT_EQ(ConnectRTU(com, 1000, &settings), com);
  // Port 1 is already held, but the reason given is the lack of a free record (see the end of
  // NoFreeConnectionIsAReasonToo), so the record check comes first.
  EXPECT_EQ(ConnectRTU(1, 1000, &settings), -1);  // the tenth

  EXPECT_EQ(CloseConnection(7), MB_OK);
  EXPECT_EQ(CloseConnection(4), MB_OK);
  EXPECT_EQ(CloseConnection(4), MB_ERR_INVALID_ID);
  // Closed ids come back in the order 4 then 7, whatever the framing, even though 7 was closed
  // first.
  EXPECT_EQ(ConnectASCII(4, 1000, &settings), 4);
  EXPECT_EQ(ConnectDanielsRTU(7, 1000, &settings), 7);
  EXPECT_EQ(ConnectRTU(1, 1000, &settings), -1);
}

TEST_F(ConnectTest, AConnectionStartsClean) {
  PtyPort port(1);
  ResponseWindow window;
  const SerialSettings settings = settings9600();
  int32_t id = ConnectRTU(1, 50, &settings);
  ASSERT_EQ(id, 1);
  HookRspNotification(id, window.handle(), kResponseMessage, 0);
  const ModbusRequest read{1, 3, 1, 1};
  ASSERT_EQ(PollMODBUS(id, &read), MB_OK);
  ASSERT_TRUE(window.wait().has_value());
  ASSERT_EQ(CloseConnection(id), MB_OK);

  id = ConnectRTU(1, 50, &settings);
  ASSERT_EQ(id, 1);
  ModbusRequest last{9, 9, 9, 9};
  // A new connection on a reused id does not inherit the old status, last request, debug ring or
  // notification hook.
  EXPECT_EQ(MODBUSResponse(id, &last, nullptr, 0), MB_OK);  // not the old time-out
  EXPECT_EQ(last.function, 0);
  uint16_t ring[16];
  ASSERT_EQ(ReadDebugData(id, ring, 0, 16), 16);
  for (uint16_t entry : ring) EXPECT_EQ(entry, 0);
  // Not hooked: the old window hears nothing of the new connection.
  ASSERT_EQ(PollMODBUS(id, &read), MB_OK);
  EXPECT_FALSE(window.wait(1000).has_value());
}

// Why a serial connect failed, as GetConnectFailure tells it for the port.
std::string failureOf(int32_t port) {
  // The buffer starts non-empty so that a call which writes nothing shows up; the returned length
  // must match the text actually written.
  char reason[512] = "unchanged";
  const int32_t length = GetConnectFailure(port, reason, sizeof reason);
  EXPECT_EQ(length, static_cast<int32_t>(std::strlen(reason))) << reason;
  return reason;
}

TEST_F(ConnectTest, AFailedConnectSaysWhyForItsPort) {
  const std::string folder = privateRuntime().root + "/devices";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string plain = folder + "/plain";
  std::ofstream(plain) << "not a device";
  const std::string fifo = folder + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string loop = folder + "/loop";
  // A link that points at itself gives a symbolic-link loop.
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  const std::string com3 = privateRuntime().comDir + "/COM3";
  struct Case {
    std::string device;
    std::string reason;
  } const cases[] = {
      {"/nonexistent/ttyUSB0", "no such device (" + com3 + " -> /nonexistent/ttyUSB0)"},
      {"/dev/null", "not a serial device (" + com3 + " -> /dev/null: a device that is no terminal)"},
      {folder, "not a serial device (" + com3 + " -> " + folder + ": a folder)"},
      {plain, "not a serial device (" + com3 + " -> " + plain + ": a plain file)"},
      {fifo, "not a serial device (" + com3 + " -> " + fifo + ": a FIFO)"},
      {loop, "not a serial device (" + com3 + " -> " + loop + ": a symbolic link loop)"},
  };
  const SerialSettings settings = settings9600();
  for (const Case& c : cases) {
    // COM3 is pointed at a different target for each case, so the old link is removed first.
    unlink(com3.c_str());
    ASSERT_EQ(symlink(c.device.c_str(), com3.c_str()), 0);
    EXPECT_EQ(ConnectRTU(3, 1000, &settings), -1) << c.device;
    EXPECT_EQ(failureOf(3), c.reason);
  }
  unlink(com3.c_str());
  std::filesystem::remove_all(folder);
}

TEST_F(ConnectTest, ABusyPortNamesItsHolderAndASuccessClearsTheReason) {
  PtyPort port(4);
  const SerialSettings settings = settings9600();
  const int32_t first = ConnectRTU(4, 1000, &settings);
  ASSERT_GT(first, 0);
  // A successful connect leaves an empty reason for its port.
  EXPECT_EQ(failureOf(4), "");
  EXPECT_EQ(ConnectASCII(4, 1000, &settings), -1);
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  // The busy reason names the holding process by its /proc/self/comm name and its pid, here this
  // test process.
  EXPECT_EQ(failureOf(4), "busy (held by " + name + ", process " + std::to_string(getpid()) + ")");
  EXPECT_EQ(failureOf(5), "");  // another port's reason is its own

  // Cut to the buffer, its full length returned; nothing copied without a buffer.
  char shortBuffer[5] = "xxxx";
  // Five bytes hold "busy" and a terminator; the return value is still the full length of the
  // reason.
  EXPECT_EQ(GetConnectFailure(4, shortBuffer, sizeof shortBuffer),
            static_cast<int32_t>(failureOf(4).size()));
  EXPECT_STREQ(shortBuffer, "busy");
  EXPECT_EQ(GetConnectFailure(4, nullptr, 100), static_cast<int32_t>(failureOf(4).size()));
  // Ports outside 1 to 9 return 0 and leave the buffer as an empty string.
  for (int32_t bad : {0, 10, -1}) EXPECT_EQ(GetConnectFailure(bad, shortBuffer, 5), 0) << bad;
  EXPECT_STREQ(shortBuffer, "");

  SerialSettings oddRate = settings;
  oddRate.baudRate = 14400;
  // The port is closed first so that the next failure comes from the line settings and not from
  // the port being busy.
  ASSERT_EQ(CloseConnection(first), MB_OK);
  EXPECT_EQ(ConnectRTU(4, 1000, &oddRate), -1);
  EXPECT_EQ(failureOf(4),
            "line settings not supported (14400 baud, 8 data bits, parity code 0, stop bits code 0)");
  EXPECT_GT(ConnectRTU(4, 1000, &settings), 0);
  EXPECT_EQ(failureOf(4), "");
}

TEST_F(ConnectTest, NoFreeConnectionIsAReasonToo) {
  std::vector<std::unique_ptr<PtyPort>> ports;
  for (int com = 1; com <= 9; ++com) ports.push_back(std::make_unique<PtyPort>(com));
  const SerialSettings settings = settings9600();
  for (int32_t com = 1; com <= 9; ++com) ASSERT_EQ(ConnectRTU(com, 1000, &settings), com);
  ASSERT_EQ(CloseConnection(2), MB_OK);
  // A failed TCP connect takes no record, so record 2 is still free for the serial connects below.
  ASSERT_EQ(ConnectTCP(0x0100007F, nullptr), -1);  // takes nothing
  const SerialSettings* none = nullptr;
  EXPECT_EQ(ConnectRTU(2, 1000, none), -1);
  EXPECT_EQ(failureOf(2), "no line settings given");
  EXPECT_EQ(ConnectRTU(2, 49, &settings), -1);
  EXPECT_EQ(failureOf(2), "time-out below 50 ms");
  ASSERT_EQ(ConnectRTU(2, 1000, &settings), 2);
  EXPECT_EQ(ConnectRTU(1, 1000, &settings), -1);
  // Port 1 is still held, but a full table is the reason reported.
  EXPECT_EQ(failureOf(1), "all 9 connections are in use");
}

// A pseudo-terminal keeps the line settings of the connection before: reconnecting with even
// parity changes nothing but the parity, which the kernel refuses there. The port still opens
// and carries transactions.
TEST_F(ConnectTest, EvenParityReopensOnAPseudoTerminal) {
  PtyPort port(6);
  ResponseWindow window;
  SerialSettings even = settings9600();
  even.parity = 2;
  for (int round = 0; round < 2; ++round) {
    // Round 1 reopens the pseudo-terminal, which then carries the settings of round 0.
    const int32_t id = ConnectRTU(6, 1000, &even);
    ASSERT_GT(id, 0) << "round " << round << ": " << failureOf(6);
    HookRspNotification(id, window.handle(), kResponseMessage, 0);
    const ModbusRequest read{1, 3, 1, 1};
    ASSERT_EQ(PollMODBUS(id, &read), MB_OK);
    EXPECT_EQ(port.read(8, 5000).size(), 8U);
    // This answers the 8-byte RTU read with 1, 3, 2, 0, 5 plus a CRC.
    port.write(withCrc({1, 3, 2, 0, 5}));
    ASSERT_TRUE(window.wait().has_value());
    EXPECT_EQ(MODBUSResponse(id, nullptr, nullptr, 0), MB_OK);
    ASSERT_EQ(CloseConnection(id), MB_OK);
  }
}

}  // namespace
}  // namespace brennix_test
