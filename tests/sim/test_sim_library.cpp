// libbrennix end to end against governor-sim: the exported calls exactly as the server makes
// them, a message window receiving the notification, every function the server uses, and the
// simulator's faults mapped to the library's result codes.
#include <gtest/gtest.h>

#include "library_link.h"
#include "private_dirs.h"
#include "sim_process.h"

namespace {

using namespace std::chrono_literals;
using testsupport::LibraryLink;
using testsupport::Outcome;
using testsupport::PrivateDirs;
using testsupport::SimProcess;

constexpr int kTimeoutMs = 1000;
constexpr uint32_t kReceived = 256;  // the debug ring marks received bytes with +256

class LibraryAgainstSim : public ::testing::Test {
 protected:
  // The library attaches its connection table once per process, so one private folder serves
  // all tests of the process.
  static void SetUpTestSuite() { static PrivateDirs dirs; }

  void SetUp() override { start({}); }

  void start(const std::vector<std::string>& args) {
    link_.reset();
    sim_.reset();
    std::string error;
    sim_ = SimProcess::start(args, error);
    ASSERT_TRUE(sim_) << error;
    link_ = LibraryLink::open(MB_FRAMING_RTU, 1, kTimeoutMs, error);
    ASSERT_TRUE(link_) << error;
  }

  // A write through the library and what the simulator holds afterwards.
  struct WriteCase {
    uint8_t function;
    uint16_t startRegister;
    std::vector<uint16_t> values;
    const char* get;
    const char* holds;
  };
  void expectWritten(const std::vector<WriteCase>& cases) {
    for (const WriteCase& c : cases) {
      const Outcome r = link_->write(c.function, c.startRegister, c.values);
      ASSERT_TRUE(r.notified) << "function " << +c.function;
      EXPECT_EQ(r.status, 0) << "function " << +c.function << ": " << BrennixResultText(r.status);
      EXPECT_EQ(sim_->command(c.get), c.holds);
    }
  }

  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<LibraryLink> link_;
};

std::vector<uint16_t> v(std::initializer_list<uint16_t> values) { return values; }

TEST_F(LibraryAgainstSim, Function3ReadsTheIdentificationBlock) {
  const Outcome r = link_->read(3, 901, 5);
  ASSERT_EQ(r.started, 0);
  ASSERT_TRUE(r.notified);
  EXPECT_EQ(r.status, 0) << BrennixResultText(r.status);
  EXPECT_EQ(r.values, v({8400, 23, 17, 40, 30}));
  EXPECT_EQ(+r.echoed.function, 3);
  EXPECT_EQ(+r.echoed.startRegister, 901);
  // Conversation: 8 bytes sent (slave 1, function 3, address 900 = 0x0384, count 5), then the
  // 15-byte reply from slave 1.
  EXPECT_EQ(r.lParam, 8u + 15u);
  ASSERT_EQ(r.conversation.size(), 23u);
  EXPECT_EQ(std::vector<uint16_t>(r.conversation.begin(), r.conversation.begin() + 6),
            v({1, 3, 0x03, 0x84, 0, 5}));
  EXPECT_EQ(r.conversation[8], kReceived + 1);
  EXPECT_EQ(r.conversation[9], kReceived + 3);
  EXPECT_EQ(r.conversation[10], kReceived + 10);
}

TEST_F(LibraryAgainstSim, Function4ReadsInputRegisters) {
  const Outcome r = link_->read(4, 1, 17);
  ASSERT_TRUE(r.notified);
  EXPECT_EQ(r.status, 0) << BrennixResultText(r.status);
  ASSERT_EQ(r.values.size(), 17u);
  EXPECT_EQ(r.values[1], 1800) << "set point, rpm";
  EXPECT_GE(r.values[12], 1234) << "running hours";
}

TEST_F(LibraryAgainstSim, Functions1And2ReadCoilsAndDiscreteInputsOneValuePerBit) {
  const Outcome coils = link_->read(1, 1, 16);
  ASSERT_TRUE(coils.notified);
  EXPECT_EQ(coils.status, 0) << BrennixResultText(coils.status);
  EXPECT_EQ(coils.values, v({1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  const Outcome inputs = link_->read(2, 5, 3);
  ASSERT_TRUE(inputs.notified);
  EXPECT_EQ(inputs.status, 0) << BrennixResultText(inputs.status);
  EXPECT_EQ(inputs.values, v({1, 0, 1}));
}

TEST_F(LibraryAgainstSim, Functions5And15WriteCoils) {
  ASSERT_NO_FATAL_FAILURE(expectWritten({
      {5, 2, {1}, "get 00002", "ok 1"},
      {15, 9, {0, 1, 1, 0, 1}, "get 00009 5", "ok 0 1 1 0 1"},
  }));
}

TEST_F(LibraryAgainstSim, Functions6And16WriteRegistersThatStick) {
  ASSERT_NO_FATAL_FAILURE(expectWritten({
      {6, 2, {2500}, "get 40002", "ok 2500"},
      {16, 4, {40, 25, 12}, "get 40004 3", "ok 40 25 12"},
  }));
  const Outcome back = link_->read(3, 1, 6);
  EXPECT_EQ(back.values, v({100, 2500, 1500, 40, 25, 12}));
  // A broadcast write is carried out and not answered.
  const Outcome broadcast = link_->write(6, 2, {1100}, 0);
  ASSERT_TRUE(broadcast.notified);
  EXPECT_EQ(broadcast.status, 0) << BrennixResultText(broadcast.status);
  EXPECT_EQ(sim_->command("get 40002"), "ok 1100");
}

TEST_F(LibraryAgainstSim, RefusedRequestsComeBackAsTheSlaveExceptionCode) {
  const Outcome tooHigh = link_->write(6, 1, {20000});
  ASSERT_TRUE(tooHigh.notified);
  EXPECT_EQ(tooHigh.status, 3) << BrennixResultText(tooHigh.status);
  EXPECT_EQ(sim_->command("get 40001"), "ok 100");
  const Outcome absent = link_->read(3, 950, 1);
  ASSERT_TRUE(absent.notified);
  EXPECT_EQ(absent.status, 2) << BrennixResultText(absent.status);
  EXPECT_EQ(sim_->command("fault exception 4"), "ok fault exception 4");
  const Outcome failing = link_->read(3, 901, 5);
  ASSERT_TRUE(failing.notified);
  EXPECT_EQ(failing.status, 4) << BrennixResultText(failing.status);
}

struct FaultCase {
  const char* fault;
  int32_t expected;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.fault; }

class LibraryLineFaults : public LibraryAgainstSim, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LibraryLineFaults, MapToTheLibraryCodeAndTheLinkRecovers) {
  EXPECT_EQ(sim_->command(std::string("fault ") + GetParam().fault).rfind("ok", 0), 0u);
  const Outcome failed = link_->read(3, 901, 5);
  ASSERT_TRUE(failed.notified);
  EXPECT_EQ(failed.status, GetParam().expected) << BrennixResultText(failed.status);
  EXPECT_EQ(sim_->command("fault none"), "ok fault none");
  const Outcome good = link_->read(3, 901, 5);
  ASSERT_TRUE(good.notified);
  EXPECT_EQ(good.status, 0) << BrennixResultText(good.status);
  EXPECT_EQ(good.values, v({8400, 23, 17, 40, 30}));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LibraryLineFaults,
    ::testing::Values(FaultCase{"silent", MB_ERR_TIMEOUT}, FaultCase{"badcrc", MB_ERR_CHECKSUM},
                      FaultCase{"wrongslave", MB_ERR_WRONG_SLAVE}),
    [](const auto& param_info) { return std::string(param_info.param.fault); });

TEST_F(LibraryAgainstSim, SilentGovernorTimesOutWithOnlyTheRequestInTheConversation) {
  EXPECT_EQ(sim_->command("fault silent"), "ok fault silent");
  const Outcome r = link_->write(6, 1, {2000});
  ASSERT_TRUE(r.notified);
  EXPECT_EQ(r.status, MB_ERR_TIMEOUT);
  EXPECT_EQ(r.lParam, 8u);
  EXPECT_EQ(sim_->command("get 40001"), "ok 100");
}

// A governor whose answers to writes come one write late: a write answered only by the echo of
// the write before it is never taken for written.
TEST_F(LibraryAgainstSim, AWriteAnsweredByTheEchoOfTheWriteBeforeIsNotTaken) {
  EXPECT_EQ(sim_->command("fault lagging"), "ok fault lagging");
  const Outcome first = link_->write(6, 1, {110});
  ASSERT_TRUE(first.notified);
  EXPECT_EQ(first.status, MB_ERR_TIMEOUT);  // its echo is held back for the next write
  const Outcome second = link_->write(6, 1, {111});
  ASSERT_TRUE(second.notified);
  EXPECT_EQ(second.status, MB_ERR_REPLY_MISMATCH) << BrennixResultText(second.status);
  const Outcome read = link_->read(3, 1, 1);
  EXPECT_EQ(read.status, MB_OK) << BrennixResultText(read.status);
  EXPECT_EQ(read.values, v({111}));  // the governor took it; the link could not confirm it
}

// A COM entry saved with even parity against a governor set for even parity on the simulator's
// pseudo-terminal: it connects and reads, and connects again, when the terminal keeps the
// earlier rate and only the parity would change (a change the kernel refuses there).
TEST_F(LibraryAgainstSim, EvenParityConnectsAndReconnects) {
  start({"--parity", "even"});
  link_.reset();  // it left the line at 19200 baud, 8N1
  SerialSettings even{};
  even.baudRate = 19200;
  even.dataBits = 8;
  even.parity = 2;
  for (int round = 0; round < 2; ++round) {
    std::string error;
    const auto link = LibraryLink::open(MB_FRAMING_RTU, 1, kTimeoutMs, error, &even);
    ASSERT_TRUE(link) << "round " << round << ": " << error;
    const Outcome r = link->read(3, 901, 5);
    EXPECT_EQ(r.status, MB_OK) << "round " << round << ": " << BrennixResultText(r.status);
    EXPECT_EQ(r.values, v({8400, 23, 17, 40, 30}));
  }
}

TEST_F(LibraryAgainstSim, LateReplyWithinTheTimeOutSucceedsAndBeyondItTimesOut) {
  start({"--late-ms", "200"});
  EXPECT_EQ(sim_->command("fault late"), "ok fault late");
  const Outcome inTime = link_->read(3, 901, 5);
  ASSERT_TRUE(inTime.notified);
  EXPECT_EQ(inTime.status, 0) << BrennixResultText(inTime.status);

  start({"--late-ms", "1600"});
  EXPECT_EQ(sim_->command("fault late"), "ok fault late");
  const Outcome tooLate = link_->read(3, 901, 5);
  ASSERT_TRUE(tooLate.notified);
  EXPECT_EQ(tooLate.status, MB_ERR_TIMEOUT);
  EXPECT_EQ(sim_->command("fault none"), "ok fault none");
  // The late reply lands; the next purge drops it.
  ASSERT_TRUE(sim_->waitForHeldRepliesSent(10s));
  const Outcome next = link_->read(3, 906, 2);
  ASSERT_TRUE(next.notified);
  EXPECT_EQ(next.status, 0) << BrennixResultText(next.status);
  EXPECT_EQ(next.values, v({6, 12}));
}

TEST_F(LibraryAgainstSim, AnotherGovernorPluggedInIsSeenAtOnce) {
  EXPECT_EQ(link_->read(3, 901, 1).values, v({8400}));
  EXPECT_EQ(sim_->command("model 7710"), "ok model 7710");
  EXPECT_EQ(link_->read(3, 21, 4).values, v({1200, 5, 1, 1}));
  const Outcome absent = link_->read(3, 901, 5);
  ASSERT_TRUE(absent.notified);
  EXPECT_EQ(absent.status, 2);
  EXPECT_EQ(sim_->command("model basic"), "ok model basic");
  EXPECT_EQ(link_->read(3, 901, 5).values, v({5200, 12, 12, 24, 18}));
}

}  // namespace
