// Serial connects: argument checks, the nine records, id reuse, and failed connects that must
// give their record back.
#include <gtest/gtest.h>
#include <unistd.h>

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
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectRTU(c.port, c.timeoutMs, c.settings), -1) << c.name;
    EXPECT_EQ(ConnectASCII(c.port, c.timeoutMs, c.settings), -1) << c.name;
    EXPECT_EQ(ConnectDanielsRTU(c.port, c.timeoutMs, c.settings), -1) << c.name;
    EXPECT_EQ(ConnectDanielsASCII(c.port, c.timeoutMs, c.settings), -1) << c.name;
  }
  EXPECT_EQ(ConnectRTU(1, 50, &settings), 1);
}

TEST_F(ConnectTest, FailedSetUpReleasesTheRecord) {
  PtyPort port(2);
  const std::string missing = privateRuntime().comDir + "/COM3";
  ASSERT_EQ(symlink("/nonexistent/device", missing.c_str()), 0);
  const SerialSettings settings = settings9600();
  EXPECT_EQ(ConnectRTU(3, 1000, &settings), -1);  // the device cannot be opened

  SerialSettings oddRate = settings;
  oddRate.baudRate = 14400;
  EXPECT_EQ(ConnectRTU(2, 1000, &oddRate), -1);  // the line settings are refused
  SerialSettings badBits = settings;
  badBits.dataBits = 9;
  EXPECT_EQ(ConnectASCII(2, 1000, &badBits), -1);

  EXPECT_EQ(ConnectRTU(2, 1000, &settings), 1);  // nothing was left in use
  unlink(missing.c_str());
}

TEST_F(ConnectTest, NineRecordsThenNoneAndClosedIdsComeBackFirst) {
  std::vector<std::unique_ptr<PtyPort>> ports;
  for (int com = 1; com <= 9; ++com) ports.push_back(std::make_unique<PtyPort>(com));
  const SerialSettings settings = settings9600();
  for (int32_t com = 1; com <= 9; ++com) ASSERT_EQ(ConnectRTU(com, 1000, &settings), com);
  EXPECT_EQ(ConnectRTU(1, 1000, &settings), -1);  // the tenth

  EXPECT_EQ(CloseConnection(7), MB_OK);
  EXPECT_EQ(CloseConnection(4), MB_OK);
  EXPECT_EQ(CloseConnection(4), MB_ERR_INVALID_ID);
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
  EXPECT_EQ(MODBUSResponse(id, &last, nullptr, 0), MB_OK);  // not the old time-out
  EXPECT_EQ(last.function, 0);
  uint16_t ring[16];
  ASSERT_EQ(ReadDebugData(id, ring, 0, 16), 16);
  for (uint16_t entry : ring) EXPECT_EQ(entry, 0);
  // Not hooked: the old window hears nothing of the new connection.
  ASSERT_EQ(PollMODBUS(id, &read), MB_OK);
  EXPECT_FALSE(window.wait(1000).has_value());
}

}  // namespace
}  // namespace brennix_test
