// Modem calls end to end: libbrennix dials modem-sim, whose connected call reaches governor-sim;
// the call's events, its state texts, transactions over it, and the ways a call ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "brennix/brennix.h"
#include "platform/message_window.h"
#include "sim_process.h"
#include "support/modem_sim_process.h"

namespace modem_test {
namespace {

using namespace std::chrono_literals;

// The numbers the window receives for call events and for transaction responses.
constexpr uint32_t kConnectionMessage = 0x0464;
constexpr uint32_t kResponseMessage = 0x0465;
constexpr int32_t kTimeoutMs = 1000;

std::string callState() {
  char text[64];
  return GetCallState(text, sizeof text);
}

class ModemCallsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { privateComDir(); }

  void SetUp() override { startModem({}); }

  void startModem(const std::vector<std::string>& extra) {
    std::string error;
    governor_ = testsupport::SimProcess::start({"--port", "1"}, error);
    ASSERT_TRUE(governor_) << error;
    std::vector<std::string> args = {"--port", "8", "--line", "1", "--dial-ms", "100"};
    // Extra arguments are placed after the default ones.
    args.insert(args.end(), extra.begin(), extra.end());
    // The old modem process is released before the new one starts, so two modems never run on port
    // 8 at once.
    modem_.reset();
    modem_ = ModemSimProcess::start(args, error);
    ASSERT_TRUE(modem_) << error;
    // The list names a single device, so device 0 in dial is this modem.
    writeModemList({"Simulated modem = COM8"});
    window_ = platform::MessageWindow::create();
    ASSERT_TRUE(window_);
  }

  int32_t dial(const char* number = "5550100") {
    EXPECT_EQ(NumberOfLineDevices(), 1);
    DialRequest request{};
    std::strncpy(request.phoneNumber, number, sizeof request.phoneNumber - 1);
    request.window = window_->handle();
    request.connectionMessage = kConnectionMessage;
    request.framing = MB_FRAMING_RTU;
    request.timeoutMs = kTimeoutMs;
    return DialCall(0, &request);
  }

  // Polls in 50 ms slices until the deadline. Every message with another number is read and thrown
  // away, so the order in which tests wait matters.
  std::optional<platform::WindowMessage> await(uint32_t message, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      auto received = window_->get(50);
      if (received && received->message == message) return received;
    }
    return std::nullopt;
  }

  // Dials and waits for the call to connect; the id, hooked for responses.
  int32_t connectedCall() {
    const int32_t id = dial();
    EXPECT_GT(id, 0);
    const auto event = await(kConnectionMessage);
    EXPECT_TRUE(event);
    // Without an event the id is still returned, so the calling test goes on and its own failures
    // show as well.
    if (!event) return id;
    EXPECT_EQ(event->wParam, static_cast<uint32_t>(MB_EVENT_CALL_CONNECTED));
    EXPECT_EQ(event->lParam, static_cast<uint32_t>(id));
    // Responses are hooked only after the connect event, and readIdentification then waits for
    // them.
    HookRspNotification(id, window_->handle(), kResponseMessage, 0);
    return id;
  }

  // The call's end: wParam 2 naming the connection.
  void expectEnded(int32_t id) {
    const auto event = await(kConnectionMessage);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->wParam, static_cast<uint32_t>(MB_EVENT_CALL_ENDED));
    EXPECT_EQ(event->lParam, static_cast<uint32_t>(id));
  }

  // Reads the governor's identification block through the call: status and values.
  std::pair<int32_t, std::vector<uint16_t>> readIdentification(int32_t id) {
    // Asks unit 1, with function 3, for five values starting at 901.
    const ModbusRequest request{1, 3, 901, 5};
    EXPECT_EQ(PollMODBUS(id, &request), MB_OK);
    EXPECT_TRUE(await(kResponseMessage));
    std::vector<uint16_t> values(5);
    return {MODBUSResponse(id, nullptr, values.data(), 5), values};
  }

  std::unique_ptr<testsupport::SimProcess> governor_;
  std::unique_ptr<ModemSimProcess> modem_;
  std::unique_ptr<platform::MessageWindow> window_;
};

TEST_F(ModemCallsTest, ConnectedCallCarriesTransactionsToTheGovernor) {
  const int32_t id = connectedCall();
  EXPECT_EQ(callState(), "Connected!");
  EXPECT_EQ(modem_->command("state"), "ok online 5550100");

  const auto [status, values] = readIdentification(id);
  EXPECT_EQ(status, MB_OK) << BrennixResultText(status);
  EXPECT_EQ(values, (std::vector<uint16_t>{8400, 23, 17, 40, 30}));

  // Function 6 writes 41 at address 4, which the governor reports as register 40004.
  const ModbusRequest write{1, 6, 4, 1};
  const uint16_t value = 41;
  ASSERT_EQ(WriteMODBUS(id, &write, &value), MB_OK);
  ASSERT_TRUE(await(kResponseMessage));
  EXPECT_EQ(MODBUSResponse(id, nullptr, nullptr, 0), MB_OK);
  EXPECT_EQ(governor_->command("get 40004"), "ok 41");

  // Closing hangs up: the end is announced and the modem drops the line.
  EXPECT_EQ(CloseConnection(id), MB_OK);
  expectEnded(id);
  // The hang-up shows as the modem returning to command state within 10 s.
  EXPECT_TRUE(modem_->waitForState("ok command", 10s));
}

TEST_F(ModemCallsTest, RemoteHangUpIsReportedAndTheCallerClosesTheConnection) {
  const int32_t id = connectedCall();
  EXPECT_EQ(modem_->command("drop"), "ok dropped");
  expectEnded(id);
  EXPECT_EQ(callState(), "Remote Party Disconnected");
  // The worker stays until the caller closes: transactions end, none is answered.
  const auto [status, values] = readIdentification(id);
  // Only a status other than OK is required; which error comes back is left open.
  EXPECT_NE(status, MB_OK);
  EXPECT_EQ(CloseConnection(id), MB_OK);
  // A second connection message within 300 ms would mean the end was announced twice.
  EXPECT_FALSE(await(kConnectionMessage, 300)) << "the end is announced once";
}

TEST_F(ModemCallsTest, RemoteHangUpDuringATransactionEndsItAndTheCall) {
  const int32_t id = connectedCall();
  // The governor stops answering, so the transaction is still waiting when the modem drops the
  // call.
  EXPECT_EQ(governor_->command("fault silent"), "ok fault silent");
  const ModbusRequest request{1, 3, 901, 5};
  // The traffic counters read before the poll give the starting count that waitForRequestsHeard
  // checks against.
  const auto before = governor_->traffic();
  ASSERT_TRUE(before);
  ASSERT_EQ(PollMODBUS(id, &request), MB_OK);
  // The request has reached the governor through the call: the transaction waits for a reply.
  ASSERT_TRUE(governor_->waitForRequestsHeard(before->requestsHeard + 1, 10s));
  EXPECT_EQ(modem_->command("drop"), "ok dropped");
  // await throws away other messages, so this order requires the response message to arrive before
  // the call-ended message.
  ASSERT_TRUE(await(kResponseMessage));
  EXPECT_NE(MODBUSResponse(id, nullptr, nullptr, 0), MB_OK);
  expectEnded(id);
  EXPECT_EQ(callState(), "Remote Party Disconnected");
  EXPECT_EQ(CloseConnection(id), MB_OK);
}

TEST_F(ModemCallsTest, FailedDialsEndWithTheirTextAndFreeTheLine) {
  struct Case {
    const char* answer;
    const char* state;
  };
  const Case cases[] = {
      {"busy", "Line busy, shutting down"},
      {"noanswer", "Disconnected: No Answer"},
      {"nocarrier", "Disconnected: Unavail"},
      {"nodialtone", "Disconnected: No Dial Tone"},
      {"error", "Special Info, probably couldn't dial number"},
  };
  // Each case sets the modem's answer and dials. The dial still returns an id, the call ends at
  // once with that case's state text, and the id must still be closed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(modem_->command(std::string("answer ") + c.answer),
              std::string("ok answer ") + c.answer);
    const int32_t id = dial();
    ASSERT_GT(id, 0);
    expectEnded(id);
    EXPECT_EQ(callState(), c.state);
    const ModbusRequest request{1, 3, 901, 5};
    EXPECT_EQ(PollMODBUS(id, &request), MB_ERR_INVALID_ID) << "a call that never connected";
    EXPECT_EQ(CloseConnection(id), MB_OK);
  }
  // The line was let go each time: a dial now connects.
  EXPECT_EQ(modem_->command("answer connect"), "ok answer connect");
  const int32_t id = connectedCall();
  EXPECT_EQ(readIdentification(id).first, MB_OK);
  EXPECT_EQ(CloseConnection(id), MB_OK);
}

TEST_F(ModemCallsTest, LineInUseRefusesASecondDial) {
  const int32_t id = connectedCall();
  // A second dial while the call holds the line returns -1 and leaves the first call working.
  EXPECT_EQ(dial(), -1);
  EXPECT_EQ(callState(), "Line is already in use");
  EXPECT_EQ(readIdentification(id).first, MB_OK) << "the call goes on";
  EXPECT_EQ(CloseConnection(id), MB_OK);
}

class SlowModemCallsTest : public ModemCallsTest {
 protected:
  // With --dial-ms at 20000 the call is still dialing when the test aborts it, as the check for
  // the Dialing state shows.
  void SetUp() override { startModem({"--dial-ms", "20000"}); }
};

TEST_F(SlowModemCallsTest, AbortWhileDialingAnnouncesTheEndAndFreesTheLine) {
  const int32_t id = dial("0123");
  ASSERT_GT(id, 0);
  EXPECT_EQ(callState(), "Dialing");
  EXPECT_TRUE(modem_->waitForState("ok dialing 0123", 10s));
  const ModbusRequest request{1, 3, 901, 5};
  EXPECT_EQ(PollMODBUS(id, &request), MB_ERR_INVALID_ID) << "not connected yet";
  // AbortTheCall on its own announces the end and returns the modem to command state, so no
  // CloseConnection is needed afterwards.
  AbortTheCall(id);
  expectEnded(id);
  EXPECT_TRUE(modem_->waitForState("ok command", 10s));
  EXPECT_EQ(CloseConnection(id), MB_ERR_INVALID_ID) << "the record was released";
}

}  // namespace
}  // namespace modem_test
