// governor-sim as a separate process, checked from the outside with an independent Modbus RTU
// client (libmodbus) on the published COM port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <modbus.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <poll.h>
#include <termios.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <thread>

#include "poll_until.h"
#include "private_dirs.h"
#include "sim_process.h"

namespace {

using namespace std::chrono_literals;
using testsupport::PrivateDirs;
using testsupport::SimProcess;
using Clock = std::chrono::steady_clock;

// Line settings of a master.
struct Line {
  // Parity is the character libmodbus takes ('N', 'E' or 'O'); a default-constructed Line is 19200
  // baud, no parity, one stop bit, which is what the master uses unless a case says otherwise.
  int baud = 19200;
  char parity = 'N';
  int stopBits = 1;
};

// A libmodbus RTU master on a COM port of the private folder.
class Client {
 public:
  // Always eight data bits. If modbus_new_rtu fails, ctx_ stays null and connected_ stays false,
  // so callers must check connected() before reading or writing.
  Client(const std::string& device, int slave, std::chrono::milliseconds timeout, const Line& line = {}) {
    ctx_ = modbus_new_rtu(device.c_str(), line.baud, line.parity, 8, line.stopBits);
    if (!ctx_) return;
    modbus_set_slave(ctx_, slave);
    const auto ms = timeout.count();
    // The time-out is split into whole seconds and the remaining microseconds, e.g. 2000ms gives 2
    // s and 0 µs, and 300ms gives 0 s and 300000 µs.
    modbus_set_response_timeout(ctx_, static_cast<uint32_t>(ms / 1000),
                                static_cast<uint32_t>(ms % 1000 * 1000));
    connected_ = modbus_connect(ctx_) == 0;
  }
  // The context is closed only if modbus_connect succeeded, but it is freed whenever it was
  // created.
  ~Client() {
    if (!ctx_) return;
    if (connected_) modbus_close(ctx_);
    modbus_free(ctx_);
  }
  bool connected() const { return connected_; }
  modbus_t* ctx() { return ctx_; }

  // Holding registers by their five-digit number; on failure the errno of libmodbus.
  struct Result {
    std::vector<uint16_t> values;
    int error = 0;
  };
  // The register is given by its five-digit number and turned into a zero-based address, e.g.
  // 40901 becomes 900. The vector is sized for the answer up front. On any return other than
  // count, errno is taken straight away, before another call can change it, and the values are
  // cleared, so an empty vector marks a failed read.
  Result read(int reg, int count) {
    Result r;
    r.values.resize(static_cast<std::size_t>(count));
    if (modbus_read_registers(ctx_, reg - 40001, count, r.values.data()) != count) {
      r.error = errno;
      r.values.clear();
    }
    return r;
  }
  // One value goes out as a single-register write (function 6), and more than one as a block write
  // (function 16). The result is 0 on success, or the libmodbus errno, such as kIllegalValue.
  int write(int reg, std::vector<uint16_t> values) {
    const int rc = values.size() == 1
                       ? modbus_write_register(ctx_, reg - 40001, values[0])
                       : modbus_write_registers(ctx_, reg - 40001, static_cast<int>(values.size()),
                                                values.data());
    return rc < 0 ? errno : 0;
  }

 private:
  modbus_t* ctx_ = nullptr;
  bool connected_ = false;
};

// Each test gets its own PrivateDirs, because dirs_ is a member. sim_ is declared after dirs_, so
// it is destroyed first.
class SimPeer : public ::testing::Test {
 protected:
  void startSim(std::vector<std::string> args = {}) {
    std::string error;
    sim_ = SimProcess::start(args, error);
    ASSERT_TRUE(sim_) << error;
  }
  std::string comPath(const std::string& name = "COM1") const { return dirs_.comDir() + "/" + name; }
  // Uses EXPECT rather than ASSERT, so a client that failed to connect is still returned, and the
  // failure shows up in the reads that follow.
  std::unique_ptr<Client> connect(int slave = 1, std::chrono::milliseconds timeout = 2000ms) {
    auto client = std::make_unique<Client>(comPath(), slave, timeout);
    EXPECT_TRUE(client->connected());
    return client;
  }

  PrivateDirs dirs_;
  std::unique_ptr<SimProcess> sim_;
};

// The libmodbus errno values for slave exception codes 2 (illegal data address) and 3 (illegal
// data value).
constexpr int kIllegalAddress = EMBXILADD;
constexpr int kIllegalValue = EMBXILVAL;

TEST_F(SimPeer, PublishesItsPortAndRemovesItAtEndOfInput) {
  startSim();
  EXPECT_EQ(sim_->comName(), "COM1");
  EXPECT_EQ(std::filesystem::read_symlink(comPath()).string(), sim_->device());
  EXPECT_EQ(sim_->stop(), 0);
  // symlink_status does not follow the link, so a link left pointing at a device that is gone
  // would still count as present.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(comPath())));
}

TEST_F(SimPeer, StopsCleanlyOnTerminateAndHonoursThePortOption) {
  startSim({"--port", "3", "--baud", "9600"});
  EXPECT_EQ(sim_->comName(), "COM3");
  ASSERT_TRUE(std::filesystem::is_symlink(comPath("COM3")));
  // SIGTERM must end the process with status 0 within ten seconds, and the COM3 link must be
  // removed just as at end of input.
  sim_->process().signal(SIGTERM);
  EXPECT_EQ(sim_->process().wait(10s), 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(comPath("COM3"))));
}

TEST_F(SimPeer, RefusesBadOptionsAndASecondSimulatorOnTheSamePort) {
  startSim();
  // Each of these starts must fail, and none may disturb the running simulator: afterwards COM1
  // must still point at its device, and it must still answer.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--port", "1"}, {"--port", "10"}, {"--model", "9999"}, {"--bogus"}}) {
    std::string error;
    EXPECT_FALSE(SimProcess::start(args, error)) << args[0];
  }
  EXPECT_EQ(std::filesystem::read_symlink(comPath()).string(), sim_->device());
  auto client = connect();
  EXPECT_EQ(client->read(40901, 1).values, std::vector<uint16_t>{8400});
}

// A COM entry to a real port is the user's setting and stays; one to a pseudo-terminal was left
// by a simulator that died and is taken over.
TEST_F(SimPeer, KeepsTheUsersPortLinkAndReplacesAStaleOne) {
  std::filesystem::create_directories(dirs_.comDir());
  // A link to a non-pseudo-terminal device on COM2 makes the start fail, and the link must be left
  // as it was.
  std::filesystem::create_symlink("/dev/ttyUSB0", comPath("COM2"));
  std::string error;
  EXPECT_FALSE(SimProcess::start({"--port", "2"}, error));
  EXPECT_EQ(std::filesystem::read_symlink(comPath("COM2")).string(), "/dev/ttyUSB0");

  // A COM3 link to a pseudo-terminal that does not exist counts as stale: the new simulator must
  // point it at its own device.
  std::filesystem::create_symlink("/dev/pts/99999", comPath("COM3"));
  startSim({"--port", "3"});
  EXPECT_EQ(std::filesystem::read_symlink(comPath("COM3")).string(), sim_->device());
}

struct ModelCase {
  const char* model;
  int firstRegister;
  std::vector<uint16_t> expected;  // empty: the read is refused with illegal address
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.model << " at " << c.firstRegister; }

class SimModels : public SimPeer, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(SimModels, IdentifyAsTheToolExpects) {
  const ModelCase& c = GetParam();
  startSim({"--model", c.model});
  auto client = connect();
  // A refused case still reads one register, so there is a request for the simulator to answer
  // with the illegal-address exception.
  const auto count = c.expected.empty() ? 1 : static_cast<int>(c.expected.size());
  const auto result = client->read(c.firstRegister, count);
  if (c.expected.empty()) {
    EXPECT_EQ(result.error, kIllegalAddress) << modbus_strerror(result.error);
  } else {
    EXPECT_EQ(result.values, c.expected) << modbus_strerror(result.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Builds, SimModels,
    ::testing::Values(ModelCase{"current", 40901, {8400, 23, 17, 40, 30}},
                      ModelCase{"current", 40906, {6, 12}},
                      ModelCase{"current", 40701, {12}},
                      ModelCase{"basic", 40901, {5200, 12, 12, 24, 18}},
                      ModelCase{"basic", 40906, {}},
                      ModelCase{"7710", 40021, {1200, 5, 1, 1}},
                      ModelCase{"7710", 40025, {3}},
                      ModelCase{"7710", 40901, {}},
                      ModelCase{"7710", 40301, {}},
                      ModelCase{"7630", 40021, {300, 5, 1, 1}},
                      ModelCase{"7630", 40002, {1025, 1025}},
                      ModelCase{"7630", 40901, {}}),
    [](const auto& param_info) {
      // Gives names such as model_7710_40021, made only of letters, digits and underscores, as
      // parameterised test names require.
      return std::string("model_") + param_info.param.model + "_" + std::to_string(param_info.param.firstRegister);
    });

TEST_F(SimPeer, WritesOutsideTheLimitsAreRefusedAndGoodOnesStick) {
  startSim();
  auto client = connect();
  const auto limits = client->read(40402, 1).values;  // minimum of parameter 2 (rated speed)
  const auto maximum = client->read(40502, 1).values;
  ASSERT_EQ(limits.size(), 1u);
  ASSERT_EQ(maximum.size(), 1u);
  EXPECT_EQ(client->write(40002, {static_cast<uint16_t>(maximum[0] + 1)}), kIllegalValue);
  // Both one above the maximum and one below the minimum must be refused, and the register must
  // keep its start value of 3000.
  EXPECT_EQ(client->write(40002, {static_cast<uint16_t>(limits[0] - 1)}), kIllegalValue);
  EXPECT_EQ(client->read(40002, 1).values, std::vector<uint16_t>{3000});
  EXPECT_EQ(client->write(40002, {2500}), 0);
  EXPECT_EQ(client->read(40002, 1).values, std::vector<uint16_t>{2500});
  EXPECT_EQ(sim_->command("get 40002"), "ok 2500");
  // A block write with one bad value writes nothing.
  EXPECT_EQ(client->write(40004, {40, 101}), kIllegalValue);
  // After the refused block write, both registers still hold 30 and 20, even though 40 alone was
  // acceptable.
  EXPECT_EQ(client->read(40004, 2).values, (std::vector<uint16_t>{30, 20}));
  EXPECT_EQ(client->write(40004, {40, 25}), 0);
  EXPECT_EQ(client->read(40004, 2).values, (std::vector<uint16_t>{40, 25}));
  // Read-only and absent registers.
  EXPECT_EQ(client->write(40901, {1}), kIllegalAddress);
  EXPECT_EQ(client->write(40041, {1}), kIllegalAddress);
  EXPECT_EQ(client->read(40041, 1).error, kIllegalAddress);
  // libmodbus will not ask for 126 registers; send the frame raw.
  const uint8_t tooMany[] = {1, 3, 0, 0, 0, 126};
  ASSERT_GT(modbus_send_raw_request(client->ctx(), tooMany, sizeof tooMany), 0);
  uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
  // An exception reply is 5 bytes: slave, function with bit 7 set (0x83), exception code 3, and
  // two CRC bytes.
  ASSERT_EQ(modbus_receive_confirmation(client->ctx(), reply), 5);
  EXPECT_EQ(reply[1], 0x83);
  EXPECT_EQ(reply[2], 3);
}

TEST_F(SimPeer, SilentFaultTimesOutUntilCleared) {
  startSim();
  // The short 300ms time-out keeps the two failing calls quick.
  auto client = connect(1, 300ms);
  EXPECT_EQ(sim_->command("fault silent"), "ok fault silent");
  EXPECT_EQ(client->read(40901, 1).error, ETIMEDOUT);
  EXPECT_EQ(client->write(40002, {2000}), ETIMEDOUT);
  EXPECT_EQ(sim_->command("fault none"), "ok fault none");
  // Still 3000 after the fault is cleared, so the write sent during the silence was dropped and
  // not queued.
  EXPECT_EQ(client->read(40002, 1).values, std::vector<uint16_t>{3000}) << "a silent governor ignores writes";
}

TEST_F(SimPeer, ExceptionFaultAnswersEveryRequestWithTheCode) {
  startSim();
  auto client = connect();
  EXPECT_EQ(sim_->command("fault exception 4"), "ok fault exception 4");
  EXPECT_EQ(client->read(40901, 5).error, EMBXSFAIL);
  EXPECT_EQ(client->write(40002, {2000}), EMBXSFAIL);
  // The exception also stops the write from taking effect.
  EXPECT_EQ(sim_->command("get 40002"), "ok 3000");
}

TEST_F(SimPeer, BadCrcAndWrongSlaveFaultsSpoilTheReply) {
  startSim();
  auto client = connect();
  EXPECT_EQ(sim_->command("fault badcrc"), "ok fault badcrc");
  EXPECT_EQ(client->read(40901, 5).error, EMBBADCRC);
  // Flushes whatever is left of the spoiled reply, so it cannot be taken for the answer to the
  // next request.
  modbus_flush(client->ctx());
  EXPECT_EQ(sim_->command("fault wrongslave"), "ok fault wrongslave");
  EXPECT_EQ(client->read(40901, 5).error, EMBBADSLAVE);
  modbus_flush(client->ctx());
  EXPECT_EQ(sim_->command("fault none"), "ok fault none");
  EXPECT_EQ(client->read(40901, 1).values, std::vector<uint16_t>{8400});
}

TEST_F(SimPeer, LateFaultDelaysTheReply) {
  startSim({"--late-ms", "400"});
  EXPECT_EQ(sim_->command("fault late"), "ok fault late");
  {
    // The block ends the patient client's life before the hasty one opens the same port.
    auto patient = connect(1, 5000ms);
    const auto start = Clock::now();
    EXPECT_EQ(patient->read(40901, 1).values, std::vector<uint16_t>{8400});
    // 350ms rather than the full 400ms, to leave some margin for timing.
    EXPECT_GE(Clock::now() - start, 350ms);
  }
  auto hasty = connect(1, 100ms);
  EXPECT_EQ(hasty->read(40901, 1).error, ETIMEDOUT);
  EXPECT_EQ(sim_->command("fault none"), "ok fault none");
  // The held reply arrives after the hasty client has given up; waiting until it is sent and then
  // flushing makes sure the next read sees only its own answer.
  ASSERT_TRUE(sim_->waitForHeldRepliesSent(10s));  // let the late reply land, then drop it
  modbus_flush(hasty->ctx());
  EXPECT_EQ(hasty->read(40901, 1).values, std::vector<uint16_t>{8400});
}

TEST_F(SimPeer, ModelSwapsInPlaceUnderAConnectedClient) {
  startSim();
  auto client = connect();
  EXPECT_EQ(client->read(40901, 1).values, std::vector<uint16_t>{8400});
  EXPECT_EQ(sim_->command("model 7710"), "ok model 7710");
  EXPECT_EQ(client->read(40021, 4).values, (std::vector<uint16_t>{1200, 5, 1, 1}));
  EXPECT_EQ(client->read(40901, 5).error, kIllegalAddress);
  EXPECT_EQ(sim_->command("model basic"), "ok model basic");
  EXPECT_EQ(client->read(40901, 5).values, (std::vector<uint16_t>{5200, 12, 12, 24, 18}));
}

TEST_F(SimPeer, ServesCoilsDiscreteInputsAndInputRegisters) {
  startSim();
  auto client = connect();
  uint8_t bits[16] = {};
  // Addresses here are zero-based, so bit 1 is coil 00002, and the write at 13 covers coils 00014
  // to 00016, which the simulator reports as 0 1 1.
  ASSERT_EQ(modbus_read_bits(client->ctx(), 0, 16, bits), 16);
  EXPECT_EQ(bits[0], 1);
  EXPECT_EQ(bits[1], 0);
  ASSERT_EQ(modbus_write_bit(client->ctx(), 1, 1), 1);
  const uint8_t pattern[] = {0, 1, 1};
  ASSERT_EQ(modbus_write_bits(client->ctx(), 13, 3, pattern), 3);
  ASSERT_EQ(modbus_read_bits(client->ctx(), 0, 16, bits), 16);
  EXPECT_EQ(bits[1], 1);
  EXPECT_EQ(bits[13], 0);
  EXPECT_EQ(bits[14], 1);
  EXPECT_EQ(bits[15], 1);
  EXPECT_EQ(sim_->command("get 00014 3"), "ok 0 1 1");
  // Seven coils from address 10 would reach coil 00017, past the sixteen read above, so the
  // request is refused with illegal address.
  EXPECT_EQ(modbus_read_bits(client->ctx(), 10, 7, bits), -1);
  EXPECT_EQ(errno, kIllegalAddress);
  ASSERT_EQ(modbus_read_input_bits(client->ctx(), 0, 16, bits), 16);
  uint16_t inputs[17] = {};
  ASSERT_EQ(modbus_read_input_registers(client->ctx(), 0, 17, inputs), 17);
  EXPECT_EQ(inputs[1], 1800) << "input registers mirror the monitored values";
  // Seventeen input registers can be read, but eighteen are refused.
  EXPECT_EQ(modbus_read_input_registers(client->ctx(), 0, 18, inputs), -1);
  EXPECT_EQ(errno, kIllegalAddress);
}

TEST_F(SimPeer, MonitoredValuesAndChartFollowTheEngine) {
  startSim();
  auto client = connect();
  EXPECT_EQ(client->read(40102, 1).values, std::vector<uint16_t>{1800});  // set point, rpm
  // The engine starts after a second at rest and climbs towards 3000 Hz.
  std::vector<uint16_t> chart;
  // Polls every 100ms for up to 20s until all 30 chart registers come back and the newest sample,
  // chart[29], is above 2500.
  testsupport::PollUntil(
      [&] {
        chart = client->read(40201, 30).values;
        return chart.size() == 30 && chart[29] > 2500;
      },
      20s, 100ms);
  ASSERT_EQ(chart.size(), 30u);
  EXPECT_GT(chart[29], 2500);
  EXPECT_LT(chart[29], 3100);
  // At 0.6 rpm per Hz, a chart value above 2500 Hz means more than 2500 × 0.6 = 1500 rpm.
  const auto speed = client->read(40101, 1).values;  // rpm: 0.6 per Hz with 100 gear teeth
  ASSERT_EQ(speed.size(), 1u);
  EXPECT_GT(speed[0], 1500);
  // Pinned on the bench for a test of the tool's limit warning.
  EXPECT_EQ(sim_->command("set 40230 6001"), "ok");
  EXPECT_EQ(client->read(40230, 1).values, std::vector<uint16_t>{6001});
}

TEST_F(SimPeer, ClientsComeAndGoAndExclusiveAccessIsReleased) {
  startSim();
  for (int round = 0; round < 3; ++round) {
    // Each round leaves the exclusive flag set on the port before a libmodbus client opens it, and
    // that client must still get an answer.
    const int fd = open(comPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ioctl(fd, TIOCEXCL), 0);
    close(fd);
    auto client = connect();
    EXPECT_EQ(client->read(40901, 1).values, std::vector<uint16_t>{8400}) << round;
  }
  // Once the last client has gone the exclusive flag that a client set must be cleared, or an
  // unprivileged client could never open the port again.
  const auto deadline = Clock::now() + 10s;
  // Starts at 1, so the final check fails if no probe ever reads a cleared flag within the ten
  // seconds.
  int exclusive = 1;
  while (Clock::now() < deadline) {
    const int probe = open(comPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    ioctl(probe, TIOCGEXCL, &exclusive);
    close(probe);
    if (exclusive == 0) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(exclusive, 0);
}

TEST_F(SimPeer, ServesOnAfterAClientHangsTheLineUp) {
  startSim();
  const int fd = open(comPath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  // Hangs up the simulator's side of the terminal. Without CAP_SYS_ADMIN the ioctl fails and the
  // test is skipped.
  const bool hungUp = ioctl(fd, TIOCVHANGUP) == 0;  // needs CAP_SYS_ADMIN
  close(fd);
  if (!hungUp) GTEST_SKIP() << "vhangup needs CAP_SYS_ADMIN";
  auto client = connect();
  std::vector<uint16_t> values;
  const auto deadline = Clock::now() + 10s;
  while (values.empty() && Clock::now() < deadline) values = client->read(40901, 1).values;
  EXPECT_EQ(values, std::vector<uint16_t>{8400});
  EXPECT_EQ(sim_->command("get 40901"), "ok 8400");
}

TEST_F(SimPeer, GarbageOnTheLineAndRequestsForOtherSlavesDoNotStopIt) {
  startSim();
  {
    // A request to slave 7 must get no answer at all, which libmodbus reports as ETIMEDOUT after
    // 200ms.
    auto other = connect(7, 200ms);
    EXPECT_EQ(other->read(40901, 1).error, ETIMEDOUT);
  }
  const int fd = open(comPath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  const uint8_t garbage[] = {0x01, 0x03, 0x99, 0x3A, 0x30, 0x31, 0xFF, 0x00, 0x12};
  ASSERT_EQ(write(fd, garbage, sizeof garbage), static_cast<ssize_t>(sizeof garbage));
  close(fd);
  auto client = connect(1, 500ms);
  std::vector<uint16_t> values;
  const auto deadline = Clock::now() + 10s;
  while (values.empty() && Clock::now() < deadline) {
    values = client->read(40901, 1).values;
    // Flushes after each try, so bytes left from the garbage or from a failed reply cannot be
    // taken for the next answer.
    modbus_flush(client->ctx());
  }
  EXPECT_EQ(values, std::vector<uint16_t>{8400});
}

// Told its line settings and address, the governor answers only a master set to the same (the
// master's settings as libmodbus sets them on its side of the pseudo-terminal).
struct LineCase {
  std::vector<std::string> simArgs;
  Line master;
  int slave;
  bool answers;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  for (const std::string& arg : c.simArgs) *os << arg << ' ';
  *os << "| master " << c.master.baud << ' ' << c.master.parity << ' ' << c.master.stopBits << " slave " << c.slave;
}

class SimLineSettings : public SimPeer, public testing::WithParamInterface<LineCase> {};

// Any mismatch of speed, parity, stop bits or address must give silence, seen as a time-out after
// 300ms rather than as an error reply.
TEST_P(SimLineSettings, AnswersOnlyAMasterWithTheSameSettingsAndAddress) {
  const LineCase& c = GetParam();
  startSim(c.simArgs);
  Client client(comPath(), c.slave, 300ms, c.master);
  ASSERT_TRUE(client.connected());
  const Client::Result result = client.read(40901, 1);
  if (c.answers) {
    EXPECT_EQ(result.values, std::vector<uint16_t>{8400});
  } else {
    EXPECT_EQ(result.error, ETIMEDOUT);
  }
}

const std::vector<std::string> kEven2At19200 = {"--baud", "19200", "--parity", "even", "--stop", "2"};

INSTANTIATE_TEST_SUITE_P(
    Settings, SimLineSettings,
    testing::Values(LineCase{kEven2At19200, {19200, 'E', 2}, 1, true},
                    LineCase{kEven2At19200, {19200, 'N', 2}, 1, false},
                    LineCase{kEven2At19200, {19200, 'O', 2}, 1, false},
                    LineCase{kEven2At19200, {9600, 'E', 2}, 1, false},
                    LineCase{kEven2At19200, {19200, 'E', 1}, 1, false},
                    LineCase{{"--parity", "odd"}, {115200, 'O', 1}, 1, true},
                    LineCase{{"--baud", "4800"}, {4800, 'E', 2}, 1, true},
                    LineCase{{"--address", "17"}, {}, 17, true},
                    LineCase{{"--address", "17"}, {}, 1, false},
                    // Without settings it answers whatever the master's are.
                    LineCase{{}, {1200, 'E', 2}, 1, true}));

// A raw master on the COM port for framings libmodbus does not speak.
class RawLine {
 public:
  // If open fails, fd_ is -1 and ok() is false. Raw mode stops the terminal from echoing bytes or
  // translating CR and LF, which would spoil ASCII frames.
  explicit RawLine(const std::string& device) : fd_(open(device.c_str(), O_RDWR | O_NOCTTY)) {
    termios line{};
    if (fd_ >= 0 && tcgetattr(fd_, &line) == 0) {
      cfmakeraw(&line);
      tcsetattr(fd_, TCSANOW, &line);
    }
  }
  ~RawLine() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // The ASSERT fails the test when fewer bytes are written; inside a void member it returns only
  // from send.
  void send(const std::string& bytes) { ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // What arrives until a line end or the time-out.
  std::string receive(std::chrono::milliseconds timeout) {
    std::string got;
    const auto deadline = Clock::now() + timeout;
    // Stops at the first CRLF, at the deadline, on a poll time-out or error, or when read returns
    // nothing. Everything read so far, which may run past the CRLF, is returned.
    while (got.find("\r\n") == std::string::npos && Clock::now() < deadline) {
      pollfd fd{fd_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // The remaining time is clamped to zero, so poll is never given a negative time-out, which
      // would make it wait forever.
      if (poll(&fd, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) <= 0) break;
      char buffer[256];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int fd_;
};

TEST_F(SimPeer, AsciiFramingAnswersAsciiFramesForItsAddressOnly) {
  startSim({"--framing", "ascii", "--address", "5"});
  RawLine line(comPath());
  ASSERT_TRUE(line.ok());
  // Read 40901, one register, of slave 5: LRC 0x70. The answer: 8400 (0x20D0), LRC 0x06.
  line.send(":05030384000170\r\n");
  EXPECT_EQ(line.receive(2000ms), ":05030220D006\r\n");
  // Another slave, a wrong LRC, and the same request in RTU get no answer.
  line.send(":01030384000174\r\n");
  line.send(":05030384000171\r\n");
  const uint8_t rtu[] = {0x05, 0x03, 0x03, 0x84, 0x00, 0x01, 0xC5, 0xE3};
  line.send(std::string(reinterpret_cast<const char*>(rtu), sizeof rtu));
  // None of the three frames may produce any answer within 300ms.
  EXPECT_EQ(line.receive(300ms), "");
  // Noise before a frame does not hide it; a bad checksum fault spoils the LRC.
  ASSERT_EQ(sim_->command("fault badcrc"), "ok fault badcrc");
  // The leading noise and the short frame must not hide the good frame that follows. The answer
  // under the fault differs from the clean one only in its LRC.
  line.send("xx:05\r\n:05030384000170\r\n");
  EXPECT_EQ(line.receive(2000ms), ":05030220D000\r\n");
}

TEST_F(SimPeer, ControlLinesThatAreTooLongAreRefused) {
  startSim();
  // Refusing the overlong line must not close the control channel: the next get and quit are still
  // answered, and the process exits with status 0.
  EXPECT_EQ(sim_->command(std::string(10000, 'x')), "err line too long");
  EXPECT_EQ(sim_->command("get 40901"), "ok 8400");
  EXPECT_EQ(sim_->command("quit"), "ok bye");
  EXPECT_EQ(sim_->process().wait(10s), 0);
}

}  // namespace
