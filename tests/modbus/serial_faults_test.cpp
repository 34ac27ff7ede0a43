// The serial worker against a scripted peer on a pseudo-terminal: silence, bad replies,
// transparent strings, and a close in the middle of a transaction.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "brennix/brennix.h"
#include "support/response_window.h"

namespace brennix_test {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// Whole milliseconds elapsed on the steady clock, truncated by duration_cast, so the timing checks
// below use lower bounds with a little slack.
long msSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Copies the characters without any terminating NUL, so ASCII frames compare byte for byte with
// what crosses the pseudo-terminal.
Bytes ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The two ways a request goes out: started right after the previous transaction, the worker
// sends it once its 250 ms pause is over and takes the reply; started past the pause, the
// caller's thread sends it and the thread waiting on the window takes the reply.
struct Path {
  const char* name;
  // Runs before each case and so chooses the path: doing nothing starts the request inside the
  // pause that follows the previous transaction, and sleeping 270 ms starts it 20 ms past that
  // pause.
  void (*before)();
};
constexpr Path kPaths[] = {
    {"sent by the worker after its pause", [] {}},
    {"sent in place past the pause",
     [] { std::this_thread::sleep_for(std::chrono::milliseconds(270)); }},
};

// Each test opens its connection on port_ and hooks window_ to it, so every finished transaction
// posts one Completion there.
class SerialFaultsTest : public testing::Test {
 protected:
  // Starts a read of one holding register from slave 1 and answers it with `reply` (nothing
  // when empty). Returns the status and the message.
  std::pair<int32_t, Completion> readAnsweredWith(const ScopedConnection& connection,
                                                  const Bytes& reply, size_t requestLength) {
    // Slave 1, function 3, register 1, count 1: the RTU request is 8 bytes (slave, function, two
    // address, two count, two CRC), and the ASCII one is 17 (colon, 14 hex digits, CR LF).
    const ModbusRequest request{1, 3, 1, 1};
    EXPECT_EQ(PollMODBUS(connection.id(), &request), MB_OK);
    // The whole request is read first, so the reply is written only once the request is on the
    // line.
    EXPECT_EQ(port_.read(requestLength, 5000).size(), requestLength);
    if (!reply.empty()) port_.write(reply);
    // On a missing message, value_or gives an empty Completion, so the caller's checks fail rather
    // than dereference nothing.
    const std::optional<Completion> done = window_.wait();
    EXPECT_TRUE(done.has_value()) << "no response message";
    // Null buffers with a count of zero fetch only the status of the finished transaction.
    return {MODBUSResponse(connection.id(), nullptr, nullptr, 0), done.value_or(Completion{})};
  }

  PtyPort port_{1};
  ResponseWindow window_;
};

TEST_F(SerialFaultsTest, SilentSlaveTimesOutWithTheRequestAsTheConversation) {
  ScopedConnection connection(port_, MB_FRAMING_RTU, 300, &window_);
  const auto start = Clock::now();
  const auto [status, done] = readAnsweredWith(connection, {}, 8);
  // 280 ms against the 300 ms time-out leaves 20 ms of clock slack.
  EXPECT_GE(msSince(start), 280);
  EXPECT_EQ(status, MB_ERR_TIMEOUT);
  // The conversation holds only the 8 request bytes, since the peer sent nothing back.
  EXPECT_EQ(done.lParam, 8U);
}

TEST_F(SerialFaultsTest, RtuRepliesAreChecked) {
  Bytes swapped = withCrc({1, 3, 2, 0x12, 0x34});
  // Indices 5 and 6 are the two CRC bytes that follow the five-byte payload, so length and payload
  // are unchanged.
  std::swap(swapped[5], swapped[6]);
  struct Case {
    const char* name;
    Bytes reply;
    int32_t status;
    uint16_t value;
  } const cases[] = {
      {"good reply", withCrc({1, 3, 2, 0x12, 0x34}), MB_OK, 0x1234},
      {"exception reply", withCrc({1, 0x83, 2}), 2, 0x1234},
      {"CRC bytes swapped", swapped, MB_ERR_CHECKSUM, 0x1234},
      {"another slave", withCrc({2, 3, 2, 0x56, 0x78}), MB_ERR_WRONG_SLAVE, 0x1234},
      {"short reply", withCrc({1, 3, 2, 0x56}), MB_ERR_TIMEOUT, 0x1234},
      {"no reply", {}, MB_ERR_TIMEOUT, 0x1234},
  };
  // One connection serves every case, so each case starts right after the previous transaction,
  // which is what the first path relies on.
  ScopedConnection connection(port_, MB_FRAMING_RTU, 300, &window_);
  for (const Path path : kPaths) {
    for (const Case& c : cases) {
      SCOPED_TRACE(path.name);
      path.before();
      const auto [status, done] = readAnsweredWith(connection, c.reply, 8);
      EXPECT_EQ(status, c.status) << c.name;
      // Request bytes plus reply bytes: the good reply gives 8 + 7 = 15, the exception reply 8 + 5
      // = 13 and no reply 8; 7 is the length of a one-register reply.
      EXPECT_EQ(done.lParam, 8 + std::min<size_t>(c.reply.size(), 7)) << c.name;
      uint16_t value = 0;
      MODBUSResponse(connection.id(), nullptr, &value, 1);
      // Every case expects 0x1234: the good reply comes first and sets it, and each later case
      // must leave it untouched.
      EXPECT_EQ(value, c.value) << c.name << ": a failed reply leaves the data area as it was";
    }
  }
}

TEST_F(SerialFaultsTest, TransactionsAreAtLeast250MsApart) {
  ScopedConnection connection(port_, MB_FRAMING_RTU, 1000, &window_);
  readAnsweredWith(connection, withCrc({1, 3, 2, 0, 1}), 8);
  const auto answered = Clock::now();
  const ModbusRequest request{1, 3, 1, 1};
  ASSERT_EQ(PollMODBUS(connection.id(), &request), MB_OK);  // accepted at once, sent later
  ASSERT_EQ(port_.read(8, 5000).size(), 8U);
  // 240 ms against the 250 ms pause allows for clock slack.
  EXPECT_GE(msSince(answered), 240);
  port_.write(withCrc({1, 3, 2, 0, 1}));
  EXPECT_TRUE(window_.wait().has_value());
}

TEST_F(SerialFaultsTest, AsciiRepliesAreChecked) {
  struct Case {
    const char* name;
    std::string reply;
    int32_t status;
  } const cases[] = {
      {"good reply", ":0103020102F7\r\n", MB_OK},
      {"bad LRC", ":0103020102F8\r\n", MB_ERR_CHECKSUM},
      {"another slave", ":0203020102F6\r\n", MB_ERR_WRONG_SLAVE},
  };
  ScopedConnection connection(port_, MB_FRAMING_ASCII, 300, &window_);
  for (const Path path : kPaths) {
    for (const Case& c : cases) {
      SCOPED_TRACE(path.name);
      path.before();
      const auto [status, done] = readAnsweredWith(connection, ascii(c.reply), 17);
      EXPECT_EQ(status, c.status) << c.name;
      // The full 15-character reply is counted in the conversation.
      EXPECT_EQ(done.lParam, 17 + c.reply.size()) << c.name;
    }
  }
  // The last case run is a failed reply, so the value read here is still 0x0102 from the good
  // reply.
  uint16_t value = 0;
  MODBUSResponse(connection.id(), nullptr, &value, 1);
  EXPECT_EQ(value, 0x0102);
}

TEST_F(SerialFaultsTest, TransparentRtuReplyEndsWithSilence) {
  ScopedConnection connection(port_, MB_FRAMING_RTU, 1000, &window_);
  const Bytes request = withCrc({1, 3, 0, 0, 0, 10});
  ASSERT_EQ(WriteTransparentString(connection.id(), static_cast<uint16_t>(request.size()),
                                   request.data()),
            MB_OK);
  EXPECT_EQ(port_.read(request.size(), 5000), request);
  Bytes reply(20);
  // Bytes 0xA0 upward form no Modbus frame, so only silence on the line can end this reply.
  for (size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<uint8_t>(0xA0 + i);
  port_.write(Bytes(reply.begin(), reply.begin() + 12));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a gap shorter than 250 ms
  port_.write(Bytes(reply.begin() + 12, reply.end()));
  const std::optional<Completion> done = window_.wait();
  ASSERT_TRUE(done.has_value());
  // Both chunks are counted, which shows the 50 ms gap did not end the reply.
  EXPECT_EQ(done->lParam, request.size() + reply.size());
  EXPECT_EQ(MODBUSResponse(connection.id(), nullptr, nullptr, 0), MB_OK);

  Bytes got(64);
  uint16_t length = 0;
  ASSERT_EQ(ReadTransparentResponse(connection.id(), &length, got.data(), 64), MB_OK);
  got.resize(length);
  EXPECT_EQ(got, reply);
  // The reply can be read again after the first read; here it is cut to 5 bytes.
  ASSERT_EQ(ReadTransparentResponse(connection.id(), &length, got.data(), 5), MB_OK);
  EXPECT_EQ(length, 5);  // cut to the caller's buffer
  // A null buffer yields a length of 0.
  ASSERT_EQ(ReadTransparentResponse(connection.id(), &length, nullptr, 5), MB_OK);
  EXPECT_EQ(length, 0);
  // A null length pointer is still accepted.
  EXPECT_EQ(ReadTransparentResponse(connection.id(), nullptr, got.data(), 5), MB_OK);
}

TEST_F(SerialFaultsTest, TransparentAsciiReplyEndsAtTheLineFeed) {
  ScopedConnection connection(port_, MB_FRAMING_ASCII, 1000, &window_);
  const Bytes request = ascii(":010300000001FB\r\n");
  ASSERT_EQ(WriteTransparentString(connection.id(), static_cast<uint16_t>(request.size()),
                                   request.data()),
            MB_OK);
  EXPECT_EQ(port_.read(request.size(), 5000), request);
  // Bytes after the line feed must not become part of the reply.
  port_.write(ascii(":0103020102F7\r\n:trailing"));
  const std::optional<Completion> done = window_.wait();
  ASSERT_TRUE(done.has_value());
  Bytes got(100);
  uint16_t length = 0;
  ASSERT_EQ(ReadTransparentResponse(connection.id(), &length, got.data(), 100), MB_OK);
  got.resize(length);
  EXPECT_EQ(got, ascii(":0103020102F7\r\n"));
  EXPECT_EQ(done->lParam, request.size() + got.size());
}

TEST_F(SerialFaultsTest, TransparentReplyIsCappedAt540Bytes) {
  ScopedConnection connection(port_, MB_FRAMING_RTU, 1000, &window_);
  const uint8_t poke = 0x55;
  ASSERT_EQ(WriteTransparentString(connection.id(), 1, &poke), MB_OK);
  EXPECT_EQ(port_.read(1, 5000).size(), 1U);
  // 700 bytes go beyond the cap, so the conversation length is the 1 request byte plus
  // MB_TRANSPARENT_MAX.
  port_.write(Bytes(700, 0x77));
  const std::optional<Completion> done = window_.wait();
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->lParam, 1U + MB_TRANSPARENT_MAX);
  Bytes got(1000);
  uint16_t length = 0;
  ASSERT_EQ(ReadTransparentResponse(connection.id(), &length, got.data(), 1000), MB_OK);
  EXPECT_EQ(length, MB_TRANSPARENT_MAX);
}

TEST_F(SerialFaultsTest, CloseDuringATransactionEndsTheWorkerPromptly) {
  // At 20 s, a close that waited for the time-out to run out would break the 10 s bound checked
  // below.
  const int32_t timeoutMs = 20000;
  const SerialSettings settings = settings9600();
  // Connected directly rather than through ScopedConnection because the test closes the connection
  // itself; as the first record, it gets id 1.
  const int32_t id = ConnectRTU(1, timeoutMs, &settings);
  ASSERT_EQ(id, 1);
  HookRspNotification(id, window_.handle(), kResponseMessage, 0);
  // Ten registers, a request of 8 bytes like the one-register read.
  const ModbusRequest request{1, 3, 1, 10};
  ASSERT_EQ(PollMODBUS(id, &request), MB_OK);
  ASSERT_EQ(port_.read(8, 5000).size(), 8U);  // the worker now waits for the reply

  const auto start = Clock::now();
  EXPECT_EQ(CloseConnection(id), MB_OK);
  EXPECT_LT(msSince(start), timeoutMs / 2);
  // The id stops being valid once the connection is closed.
  EXPECT_EQ(MODBUSResponse(id, nullptr, nullptr, 0), MB_ERR_INVALID_ID);
  EXPECT_FALSE(window_.wait(300).has_value());  // a transaction cut short is not announced

  // Connecting to COM 1 again gets id 1 back, which shows both the record and the port were
  // released.
  const int32_t again = ConnectRTU(1, 1000, &settings);  // the record and the port are free
  EXPECT_EQ(again, 1);
  EXPECT_EQ(CloseConnection(again), MB_OK);
}

}  // namespace
}  // namespace brennix_test
