// Who takes a TCP reply. With the notify window a window of this process, the thread waiting on
// that window takes it; every other way of looking for the end of a transaction must still see
// it at once, not only at the reply deadline: a wait without the window, a caller that asks for
// the result until it comes, a window hooked in place of the first, a window that was destroyed.
// The connections have a time-out of a minute, so an end seen only at the deadline fails here.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "support/libmodbus_tcp_server.h"
#include "support/tcp_client.h"

namespace tcp_test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kMinuteMs = 60000;
constexpr int kPromptMs = 10000;  // far below the deadline, far above any reply on loopback
const ModbusRequest kReadFive{1, 3, 11, 5};

// Asks for the result until it is no longer busy (or the prompt bound has passed).
int32_t askUntilEnded(int32_t id, uint16_t* values) {
  const auto giveUp = Clock::now() + std::chrono::milliseconds(kPromptMs);
  for (;;) {
    const int32_t status = MODBUSResponse(id, nullptr, values, 5);
    if (status != MB_ERR_BUSY || Clock::now() > giveUp) return status;
    std::this_thread::yield();
  }
}

struct Way {
  const char* name;
  // Starts a read on the client's connection and sees its end; the result code of the read.
  std::function<int32_t(TcpClient& client, uint16_t* values)> read;
};

const Way kWays[] = {
    {"the hooked window waited on",
     [](TcpClient& client, uint16_t* values) {
       const Outcome outcome = client.read(kReadFive.function, kReadFive.startRegister,
                                           kReadFive.count, kReadFive.slave, kPromptMs);
       std::copy(outcome.values.begin(), outcome.values.end(), values);
       return outcome.notified ? outcome.status : -1;
     }},
    {"a wait without the window",
     [](TcpClient& client, uint16_t* values) {
       if (PollMODBUS(client.id(), &kReadFive) != MB_OK) return -1;
       if (BrennixWaitTransaction(client.id(), kPromptMs) != MB_OK) return -2;
       return MODBUSResponse(client.id(), nullptr, values, 5);
     }},
    {"asking for the result until it comes",
     [](TcpClient& client, uint16_t* values) {
       if (PollMODBUS(client.id(), &kReadFive) != MB_OK) return -1;
       return askUntilEnded(client.id(), values);
     }},
    {"another window of this process hooked instead, waited on",
     [](TcpClient& client, uint16_t* values) {
       auto other = platform::MessageWindow::create();
       if (!other) return -1;
       HookRspNotification(client.id(), other->handle(), kResponseMessage, 0);
       if (PollMODBUS(client.id(), &kReadFive) != MB_OK) return -2;
       const auto ended = other->get(kPromptMs);
       if (!ended || ended->message != kResponseMessage) return -3;
       return MODBUSResponse(client.id(), nullptr, values, 5);
     }},
    {"a hooked window that was destroyed, the result asked for",
     [](TcpClient& client, uint16_t* values) {
       auto other = platform::MessageWindow::create();
       if (!other) return -1;
       HookRspNotification(client.id(), other->handle(), kResponseMessage, 0);
       other.reset();
       if (PollMODBUS(client.id(), &kReadFive) != MB_OK) return -2;
       return askUntilEnded(client.id(), values);
     }},
    {"no window hooked, the result asked for",
     [](TcpClient& client, uint16_t* values) {
       HookRspNotification(client.id(), 0, 0, 0);
       if (PollMODBUS(client.id(), &kReadFive) != MB_OK) return -2;
       return askUntilEnded(client.id(), values);
     }},
};

class ReplyTakerTest : public testing::TestWithParam<Way> {};

TEST_P(ReplyTakerTest, EveryWayOfLookingSeesTheEndAtOnce) {
  LibmodbusTcpServer server;
  TcpClient client(server.port(), MB_FRAMING_RTU, kMinuteMs);
  ASSERT_GT(client.id(), 0);
  // Twice: the first read may change who takes the replies, the second runs after the change.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    uint16_t values[5] = {};
    const auto start = Clock::now();
    EXPECT_EQ(GetParam().read(client, values), MB_OK);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kPromptMs));
    for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(values[i], 1010 + i);
  }
  EXPECT_EQ(client.close(), MB_OK);
}

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

INSTANTIATE_TEST_SUITE_P(Ways, ReplyTakerTest, testing::ValuesIn(kWays),
                         [](const testing::TestParamInfo<Way>& p) {
                           std::string name;
                           for (const char* c = p.param.name; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace tcp_test
