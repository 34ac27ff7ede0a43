// torvex as a real process in the test's private folders and a client of it in the test, with
// the requests of channels 0 and 10.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "server/protocol/message_access.h"
#include "server_process.h"

namespace torvex {

namespace code = protocol::code;
using protocol::MessageRecord;

// The library's result codes and framing as the messages carry them.
constexpr uint16_t kUnknownConnection = 256;
constexpr uint16_t kNoReplyInTime = 263;
constexpr uint16_t kRtuFraming = 1;

inline MessageRecord request(uint16_t channel, uint16_t requestCode) {
  MessageRecord message{};
  message.header.channel = channel;
  message.header.code = requestCode;
  return message;
}

inline MessageRecord dataRequest(uint16_t channel, uint16_t requestCode, uint32_t registerNumber,
                                 uint16_t count, const std::vector<uint16_t>& values = {}) {
  MessageRecord message = request(channel, requestCode);
  message.data.node = 1;
  message.data.registerNumber = registerNumber;
  if (!values.empty()) {
    EXPECT_TRUE(protocol::setValues(message, values));
  }
  message.data.count = count;
  return message;
}

class ServerChannelTest : public testing::Test {
 protected:
  // Starts torvex; the environment that the library reads (the TCP port, the modem list) must
  // be in place before.
  void startServer() {
    client_ = client::TorvexClient::open();
    ASSERT_TRUE(client_);
    server_ = test::startServer();
    ASSERT_TRUE(test::waitForServer(*client_)) << "torvex did not come up";
  }

  void TearDown() override {
    if (server_ && !server_->waitExit(std::chrono::milliseconds(0))) {
      client_->send(request(0, code::kCloseServer));
      server_->waitExit(test::kStartTimeout);
    }
  }

  MessageRecord transact(const MessageRecord& message) {
    MessageRecord reply{};
    EXPECT_EQ(client_->transact(message, reply, test::kReplyTimeoutMs), client::Status::Ok);
    return reply;
  }

  // The next reply that comes by itself (an answer to an earlier request).
  std::optional<MessageRecord> nextReply(int timeoutMs = test::kReplyTimeoutMs) {
    MessageRecord reply{};
    if (client_->receive(reply, timeoutMs) != client::Status::Ok) return std::nullopt;
    return reply;
  }

  static std::vector<uint16_t> valuesOf(const MessageRecord& reply) {
    return protocol::values(reply).value_or(std::vector<uint16_t>{});
  }

  testsupport::PrivateDirs dirs_;
  std::unique_ptr<client::TorvexClient> client_;
  std::unique_ptr<testsupport::ChildProcess> server_;
};

}  // namespace torvex
