// Channel 0: a client's open request dials modem-sim, the call reaches governor-sim, and the
// dial is answered 13 when connected and 14 when the line is busy or the call drops.
#include <chrono>
#include <fstream>

#include "channel_fixture.h"
#include "support/modem_sim_process.h"

namespace torvex {
namespace {

using namespace std::chrono_literals;

constexpr uint16_t kModem = protocol::kModemChannel;

// Builds an open request for the modem channel with a 1000 ms time-out. strncpy is bounded one
// byte short of phoneNumber, so a longer number is cut off and the copy never writes the field's
// last byte.
MessageRecord dialRequest(const char* number) {
  MessageRecord message = request(kModem, code::kOpen);
  message.open.timeoutMs = 1000;
  message.open.protocol = kRtuFraming;  // handed to the library as the framing
  std::strncpy(message.open.phoneNumber, number, sizeof message.open.phoneNumber - 1);
  return message;
}

class ModemChannelTest : public ServerChannelTest {
 protected:
  // The governor simulator comes up first so the call has somewhere to land. modem-sim must report
  // COM8 because modems.conf, written next, names COM8, and the server is started only after that
  // file exists.
  void SetUp() override {
    governor_ = test::startSimulator(1);
    ASSERT_TRUE(governor_) << "governor-sim did not come up";
    std::string error;
    modem_ = modem_test::ModemSimProcess::start({"--port", "8", "--line", "1", "--dial-ms", "100"},
                                                error);
    ASSERT_TRUE(modem_) << error;
    ASSERT_EQ(modem_->comName(), "COM8");
    std::ofstream(dirs_.comDir() + "/modems.conf") << "Simulated modem = COM8\n";
    startServer();
  }

  std::unique_ptr<testsupport::SimProcess> governor_;
  std::unique_ptr<modem_test::ModemSimProcess> modem_;
};

TEST_F(ModemChannelTest, CallReachesTheGovernorAndItsDropIsAnswered) {
  EXPECT_EQ(transact(dialRequest("5550100")).header.code, code::kCallConnected);
  EXPECT_EQ(modem_->command("state"), "ok online 5550100");

  const MessageRecord read = transact(dataRequest(kModem, code::kRead, 40901, 5));
  ASSERT_EQ(read.header.code, code::kReadDone) << read.header.result;
  EXPECT_EQ(valuesOf(read), governor_->registers(40901, 5));
  const MessageRecord written = transact(dataRequest(kModem, code::kWrite, 40004, 1, {41}));
  EXPECT_EQ(written.header.code, code::kWriteDone);
  EXPECT_EQ(governor_->command("get 40004"), "ok 41");

  // A drop from the modem side produces a reply nobody asked for; nextReply collects it, and it
  // carries kCallFailed with the dialled number.
  EXPECT_EQ(modem_->command("drop"), "ok dropped");
  const std::optional<MessageRecord> dropped = nextReply();
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->header.code, code::kCallFailed);
  EXPECT_STREQ(dropped->open.phoneNumber, "5550100");

  // Once the call has dropped the channel holds no connection, so data requests fail with
  // kUnknownConnection instead of reaching the governor.
  const MessageRecord noCall = transact(dataRequest(kModem, code::kRead, 40901, 1));
  EXPECT_EQ(noCall.header.code, code::kReadFailed);
  EXPECT_EQ(noCall.header.result, kUnknownConnection);

  // The line is free again; a hang-up ends the next call without a reply.
  EXPECT_EQ(transact(dialRequest("5550101")).header.code, code::kCallConnected);
  // The hang-up is sent rather than transacted because it gets no reply. waitForState confirms
  // modem-sim is back in command state, and nextReply(1000) shows that nothing arrives within 1000
  // ms.
  ASSERT_EQ(client_->send(request(kModem, code::kHangUp)), client::Status::Ok);
  EXPECT_TRUE(modem_->waitForState("ok command", 10s));
  EXPECT_FALSE(nextReply(1000));
}

TEST_F(ModemChannelTest, BusyLineIsAnsweredAndTheNextDialConnects) {
  EXPECT_EQ(modem_->command("answer busy"), "ok answer busy");
  EXPECT_EQ(transact(dialRequest("5550100")).header.code, code::kCallFailed);
  EXPECT_EQ(modem_->command("answer connect"), "ok answer connect");
  EXPECT_EQ(transact(dialRequest("5550100")).header.code, code::kCallConnected);
  const MessageRecord read = transact(dataRequest(kModem, code::kRead, 40901, 5));
  EXPECT_EQ(read.header.code, code::kReadDone);
}

// While the first call is up, a second dial is answered kOpenFailed rather than kCallFailed.
TEST_F(ModemChannelTest, SecondDialWhileACallIsUpIsRefused) {
  EXPECT_EQ(transact(dialRequest("1")).header.code, code::kCallConnected);
  EXPECT_EQ(transact(dialRequest("2")).header.code, code::kOpenFailed);
}

}  // namespace
}  // namespace torvex
