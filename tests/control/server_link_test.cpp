// Ostrel1 and Serial1 over a real torvex and the governor simulator on COM1.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "control/server_ostrel.h"
#include "control/server_serial.h"
#include "control/torvex_link.h"
#include "link_test_env.h"
#include "platform/window_path.h"
#include "server/protocol/shared_region.h"

namespace {

using linktest::LinkTestEnv;
using linktest::waitUntil;

// The three signals of the control, recorded in the order they arrive.
enum class Event { ReadDone, WriteDone, CommError };

// Bound for one transaction's event: well above the 1000 ms reply time-out plus the watchdog's
// margin, for a loaded machine.
constexpr int kEventTimeoutMs = 20000;

class ServerLinkTest : public testing::Test {
 protected:
  // Each signal appends its event, so a test can check both which events came and how many came.
  ServerLinkTest() {
    QObject::connect(&ostrel, &Ostrel::ReadDone, [this] { events.push_back(Event::ReadDone); });
    QObject::connect(&ostrel, &Ostrel::WriteDone, [this] { events.push_back(Event::WriteDone); });
    QObject::connect(&ostrel, &Ostrel::CommError, [this] { events.push_back(Event::CommError); });
  }

  void SetUp() override {
    std::string error;
    // A failed simulator start aborts the test before its body runs.
    ASSERT_TRUE(env.startSim(error)) << error;
  }

  // A running server, the link connected, COM1 opened as the tool opens it.
  void connectToCom1() {
    // Order matters: the server first, then the link, then COM1 opened through the serial control,
    // and only then port and node set on the control that sends transactions.
    ASSERT_TRUE(env.startServer());
    ostrel.Connect(false);
    serial.Port = 1;
    serial.Open();
    ostrel.setPort(1);
    ostrel.setNode(1);
  }

  // Starts a read and waits for its event.
  std::optional<Event> read(int32_t address, int16_t count) {
    ostrel.setPointAddress(address);
    ostrel.setDataLength(count);
    // A zero result code before each transaction, so a code seen afterwards belongs to this
    // transaction.
    ostrel.setResultCode(0);
    // A refused start, for example while busy or disabled, raises no event, so no wait is made.
    if (!ostrel.ReadData()) return std::nullopt;
    return nextEvent();
  }

  std::optional<Event> write(int32_t address, int16_t value) {
    ostrel.setPointAddress(address);
    ostrel.setDataLength(1);
    ostrel.setResultCode(0);
    // Setting Data0 is what starts the write; the later tests rely on it too, with no separate
    // write call.
    ostrel.setData0(value);
    return nextEvent();
  }

  std::optional<Event> nextEvent() {
    const size_t seen = events.size();
    // Waits only for an event past those already recorded, so earlier events never answer a later
    // wait; nullopt on time-out.
    if (!waitUntil([&] { return events.size() > seen; }, kEventTimeoutMs)) return std::nullopt;
    return events[seen];
  }

  std::vector<int16_t> dataOf(int count) const {
    std::vector<int16_t> values;
    for (int i = 0; i < count; ++i) values.push_back(ostrel.Data(i));
    return values;
  }

  // Declaration order matters: link is built before ostrel and serial, which take it by reference,
  // and is destroyed after them.
  LinkTestEnv env;
  TorvexLink link;
  ServerOstrel ostrel{link};
  ServerSerial serial{link};
  std::vector<Event> events;
};

TEST_F(ServerLinkTest, ReadRaisesReadDoneWithTheGovernorsValues) {
  connectToCom1();
  ostrel.setPointAddress(40901);
  ostrel.setDataLength(5);
  ASSERT_TRUE(ostrel.ReadData());
  // Busy from the call until the event; a second ReadData in that time is refused rather than
  // queued.
  EXPECT_TRUE(ostrel.busy());
  EXPECT_FALSE(ostrel.ReadData()) << "a second transaction while busy";
  // The call only starts the transaction: no signal is emitted until the event loop runs inside
  // nextEvent.
  EXPECT_TRUE(events.empty()) << "events come from the event loop, not from the call";
  ASSERT_EQ(nextEvent(), Event::ReadDone);
  EXPECT_FALSE(ostrel.busy());
  EXPECT_EQ(ostrel.resultCode(), 0);
  EXPECT_EQ(ostrel.errorCode(), 0);
  EXPECT_EQ(dataOf(5), env.sim().registers<int16_t>(40901, 5));
  // One transaction raises exactly one event.
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(ServerLinkTest, WriteRaisesWriteDoneAndAnOutOfLimitsWriteTheException) {
  connectToCom1();
  const int16_t minimum = env.sim().registers<int16_t>(40404, 1).at(0);
  const int16_t maximum = env.sim().registers<int16_t>(40504, 1).at(0);
  // maximum + 1 must still fit in int16_t for the out-of-limits write below.
  ASSERT_LT(maximum, INT16_MAX);

  ASSERT_EQ(write(40004, minimum), Event::WriteDone);
  EXPECT_EQ(ostrel.resultCode(), 0);
  EXPECT_EQ(env.sim().registers<int16_t>(40004, 1), std::vector<int16_t>{minimum});

  // The governor's refusal arrives as CommError with its exception number in resultCode, while
  // errorCode, the control's own error, stays 0, and the register keeps the earlier value.
  ASSERT_EQ(write(40004, static_cast<int16_t>(maximum + 1)), Event::CommError);
  EXPECT_EQ(ostrel.resultCode(), 3) << "illegal data value";
  EXPECT_EQ(ostrel.errorCode(), 0);
  EXPECT_EQ(env.sim().registers<int16_t>(40004, 1), std::vector<int16_t>{minimum});
}

TEST_F(ServerLinkTest, SilentGovernorEndsInTheLibrarysTimeout) {
  connectToCom1();
  env.simCommand("fault silent");
  ASSERT_EQ(read(40001, 3), Event::CommError);
  // The time-out is reported in resultCode, not in errorCode, and the control is free again
  // afterwards.
  EXPECT_EQ(ostrel.resultCode(), 263);
  EXPECT_EQ(ostrel.errorCode(), 0);
  EXPECT_FALSE(ostrel.busy());

  env.simCommand("fault none");
  ASSERT_EQ(read(40001, 3), Event::ReadDone);
  EXPECT_EQ(ostrel.errorCode(), 0) << "the control's error does not outlive its transaction";
}

TEST_F(ServerLinkTest, PropertiesOutOfRangeEndInTheControlsOwnError) {
  // Without any connection the fault is still found: ReadData accepts the call and goes busy, and
  // the check's error arrives later as CommError in errorCode.
  ostrel.setDataLength(0);
  ASSERT_TRUE(ostrel.ReadData());
  EXPECT_TRUE(ostrel.busy());
  ASSERT_EQ(nextEvent(), Event::CommError);
  EXPECT_EQ(ostrel.errorCode(), control_error::kInvalidDataLength);
  EXPECT_FALSE(ostrel.busy());

  // A write to an address refused for writes; the data length is still 0, which a write does not
  // check.
  ostrel.setPointAddress(10001);
  ostrel.setData0(1);
  ASSERT_EQ(nextEvent(), Event::CommError);
  EXPECT_EQ(ostrel.errorCode(), control_error::kInvalidPointAddress);
}

TEST_F(ServerLinkTest, DisabledControlRefusesTransactions) {
  ostrel.setEnabled(false);
  EXPECT_FALSE(ostrel.ReadData());
  ostrel.setData0(1);
  EXPECT_FALSE(ostrel.busy());
  // Lets the event loop run for 200 ms so any queued event would have arrived before the check.
  waitUntil([] { return false; }, 200);
  EXPECT_TRUE(events.empty());
}

TEST_F(ServerLinkTest, ConnectStartsTheServerBesideTheProgram) {
  // No startServer here: Connect has to start the server by itself.
  ASSERT_FALSE(LinkTestEnv::serverRunning());
  ostrel.Connect(false);  // the test program lies beside torvex
  EXPECT_TRUE(LinkTestEnv::serverRunning());
  serial.Port = 1;
  serial.Open();
  ostrel.setPort(1);
  ASSERT_EQ(read(40901, 5), Event::ReadDone);
  EXPECT_EQ(dataOf(5), env.sim().registers<int16_t>(40901, 5));
}

// A started server holds none of the client's standard streams: `kelmora identify | grep ...`
// must end when kelmora does, with the server still running.
TEST_F(ServerLinkTest, StartedServerHoldsNoneOfTheClientsStandardStreams) {
  ostrel.Connect(false);
  ASSERT_TRUE(LinkTestEnv::serverRunning());
  const auto region = torvex::protocol::SharedRegion::open();
  ASSERT_TRUE(region);
  // The server's process is found through the owner of the window named in the shared region;
  // /proc/<pid>/fd is Linux-specific.
  const pid_t server = platform::window_path::ownerPid(region->serverWindow());
  const std::string fds = "/proc/" + std::to_string(server) + "/fd/";
  for (const char* stream : {"0", "1", "2"}) {
    std::error_code error;
    // Each of stdin, stdout and stderr of the server must point at /dev/null.
    EXPECT_EQ(std::filesystem::read_symlink(fds + stream, error).string(), "/dev/null") << stream;
    EXPECT_FALSE(error) << error.message();
  }
}

TEST_F(ServerLinkTest, ConnectWithoutAServerToStartRaisesCommError) {
  // A program path that does not exist, so Connect cannot start a server.
  link.serverProgram = QString::fromStdString(env.root() + "/no-such-server");
  ostrel.Connect(false);
  ASSERT_EQ(nextEvent(), Event::CommError);
  EXPECT_EQ(ostrel.errorCode(), control_error::kOcxFailure);
  EXPECT_FALSE(ostrel.busy());

  // A transaction after the failed connect fails with the same error rather than hanging.
  ASSERT_EQ(read(40001, 1), Event::CommError);
  EXPECT_EQ(ostrel.errorCode(), control_error::kOcxFailure);
}

TEST_F(ServerLinkTest, ServerKilledMidTransactionEndsItAndTheServerIsStartedAgain) {
  connectToCom1();
  ASSERT_EQ(read(40001, 1), Event::ReadDone);
  // The read below stays pending, so the kill ends a transaction that is still in flight.
  env.simCommand("fault silent");  // the server would wait its 1000 ms for the answer
  ostrel.setPointAddress(40001);
  ASSERT_TRUE(ostrel.ReadData());
  env.killServer();
  ASSERT_EQ(nextEvent(), Event::CommError);
  EXPECT_EQ(ostrel.errorCode(), control_error::kOcxFailure);
  EXPECT_FALSE(ostrel.busy());

  // The next transaction finds no server: it fails, and a new server is started.
  ASSERT_EQ(read(40001, 1), Event::CommError);
  EXPECT_EQ(ostrel.errorCode(), control_error::kOcxFailure);
  // The failed transaction is what starts a new server; this waits for it to come up.
  ASSERT_TRUE(waitUntil(LinkTestEnv::serverRunning, LinkTestEnv::kStartTimeoutMs));
  env.simCommand("fault none");
  ASSERT_EQ(read(40901, 5), Event::ReadDone) << "COM1 opened again on the new server";
  EXPECT_EQ(dataOf(5), env.sim().registers<int16_t>(40901, 5));
}

TEST_F(ServerLinkTest, LateReplyOfAGivenUpTransactionIsNotTakenForTheNext) {
  connectToCom1();
  ASSERT_EQ(read(40001, 1), Event::ReadDone);
  // The first read completes before the pause, so the link is known to work when the given-up read
  // starts.
  env.pauseServer(true);  // alive but not answering: the watchdog gives the read up
  ASSERT_EQ(read(40901, 5), Event::CommError);
  EXPECT_EQ(ostrel.errorCode(), control_error::kOcxFailure);

  ostrel.setPointAddress(40001);
  ostrel.setDataLength(3);
  ASSERT_TRUE(ostrel.ReadData());
  // On resuming, the reply to the given-up 40901 read comes before this read's reply; it must not
  // be taken as this read's data.
  env.pauseServer(false);  // the given-up read is answered first, then this one
  ASSERT_EQ(nextEvent(), Event::ReadDone);
  EXPECT_EQ(dataOf(3), env.sim().registers<int16_t>(40001, 3));
  waitUntil([] { return false; }, 500);
  // ReadDone, CommError and ReadDone: three events, so the late reply raised nothing.
  EXPECT_EQ(events.size(), 3u) << "the late reply raised no event of its own";
}

TEST_F(ServerLinkTest, ChannelThatCannotOpenFailsWithInvalidSerialPort) {
  // COM5 is made to point at a device that does not exist, so the server cannot open that channel.
  std::filesystem::create_symlink(env.root() + "/no-such-device", env.comDir() + "/COM5");
  ASSERT_TRUE(env.startServer());
  ostrel.Connect(false);
  QSignalSpy failed(&serial, &Serial::openFailed);
  serial.Port = 5;
  serial.Open();
  // The open failure is reported asynchronously through openFailed, with the control error as the
  // signal's first argument.
  ASSERT_TRUE(failed.wait(kEventTimeoutMs));
  EXPECT_EQ(failed.at(0).at(0).toInt(), control_error::kInvalidSerialPort);

  ostrel.setPort(5);
  ASSERT_EQ(read(40001, 1), Event::CommError);
  EXPECT_EQ(ostrel.errorCode(), control_error::kInvalidSerialPort);
}

TEST_F(ServerLinkTest, DisconnectReleasesTheLink) {
  connectToCom1();
  ostrel.Disconnect();
  // After Disconnect the control has no link: a transaction fails at once with kOcxFailure.
  ASSERT_EQ(read(40001, 1), Event::CommError);
  EXPECT_EQ(ostrel.errorCode(), control_error::kOcxFailure);
  EXPECT_TRUE(LinkTestEnv::serverRunning()) << "the server runs on for other clients";
}

}  // namespace
