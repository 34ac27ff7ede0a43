// The simulated governor without a line: engine curve, register map, write checks, request
// checks and the command channel, all at chosen instants.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/control.h"
#include "sim/governor.h"
#include "sim/readings.h"
#include "sim/slave_server.h"

namespace sim {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A fixed instant one hour after the clock's epoch. Every test passes times relative to it, so
// curves and samples come out the same on each run.
const Clock::time_point kT0 = Clock::time_point() + std::chrono::hours(1);

const GovernorBuild& buildNamed(const char* name) {
  const GovernorBuild* build = findBuild(name);
  // Records a failure naming the build when findBuild finds none.
  EXPECT_NE(build, nullptr) << name;
  return *build;
}

// Reads count consecutive holding registers, one get at a time, starting at address.
std::vector<uint16_t> holdingBlock(const Governor& g, uint16_t address, uint16_t count) {
  std::vector<uint16_t> values;
  for (uint16_t i = 0; i < count; ++i) values.push_back(g.get(Table::holdingRegisters, address + i));
  return values;
}

// --- engine -------------------------------------------------------------------------------

TEST(Engine, RestsThenRisesAndHoldsNearTheSetPointWithAWobble) {
  // The engine stays at 0 for a while after start, and is still at 0 at 500 ms. Its trend then
  // rises on every 100 ms step from 1.1 s to 6 s while staying below 3000. From 20 s to 30 s,
  // every 10 ms sample is within 1% of 3000, yet the samples spread over more than 10.
  Engine engine;
  engine.start(3000.0, kT0);
  EXPECT_EQ(engine.speedAt(kT0 + milliseconds(500)), 0.0);
  double previous = 0.0;
  for (int ms = 1100; ms <= 6000; ms += 100) {  // the trend climbs steadily
    const double trend = engine.trendAt(kT0 + milliseconds(ms));
    EXPECT_GT(trend, previous) << ms;
    EXPECT_LT(trend, 3000.0) << ms;
    previous = trend;
  }
  double lowest = 1e9;
  double highest = 0.0;
  for (int ms = 20000; ms < 30000; ms += 10) {
    const double speed = engine.speedAt(kT0 + milliseconds(ms));
    lowest = std::min(lowest, speed);
    highest = std::max(highest, speed);
  }
  EXPECT_GT(lowest, 3000.0 * 0.99);
  EXPECT_LT(highest, 3000.0 * 1.01);
  EXPECT_GT(highest - lowest, 10.0) << "a settled engine still wobbles";
}

TEST(Engine, NewSetPointBendsTheCurveWithoutAJump) {
  Engine engine;
  engine.start(3000.0, kT0);
  // Retargeting at 3 s keeps the trend within 2 of its value just before, so the curve bends
  // instead of stepping; 20 s later it is within 1 of the new 2000.
  const Clock::time_point change = kT0 + seconds(3);
  const double before = engine.trendAt(change);
  engine.retarget(2000.0, change);
  EXPECT_NEAR(engine.trendAt(change + milliseconds(1)), before, 2.0);
  EXPECT_NEAR(engine.trendAt(change + seconds(20)), 2000.0, 1.0);
}

TEST(Engine, SetPointChangedWhileAtRestStartsFromStandstill) {
  Engine engine;
  engine.start(3000.0, kT0);
  // A retarget at 200 ms, inside the rest period, does not end the rest: speed is still 0 at 900
  // ms, and the engine later settles on 1500.
  engine.retarget(1500.0, kT0 + milliseconds(200));
  EXPECT_EQ(engine.speedAt(kT0 + milliseconds(900)), 0.0);
  EXPECT_NEAR(engine.trendAt(kT0 + seconds(30)), 1500.0, 1.0);
}

// --- chart block ----------------------------------------------------------------------------

TEST(ChartBlock, HoldsTheLastThirtySamplesTenMillisecondsApartNewestLast) {
  Governor g;
  g.load(buildNamed("current"), kT0);
  // With a refresh at 2345 ms, the 30 samples end at 2340 ms, the last whole 10 ms. Sample i is
  // taken at 2340 - 10 × (29 - i) ms, so sample 0 is at 2050 ms. Each must equal the rounded speed
  // of a reference engine started at 3000 at the same instant.
  const Clock::time_point now = kT0 + milliseconds(2345);
  g.refresh(now);
  const auto block = holdingBlock(g, holding::kChart, holding::kChartCount);
  Engine reference;
  reference.start(3000.0, kT0);
  for (int i = 0; i < 30; ++i) {
    const auto sampleTime = kT0 + milliseconds(2340 - 10 * (29 - i));
    EXPECT_EQ(block[i], std::lround(reference.speedAt(sampleTime))) << i;
    if (i > 0) {
      EXPECT_GT(block[i], block[i - 1]) << "rising engine, sample " << i;
    }
  }
}

TEST(ChartBlock, TheSevenSixThirtyKeepsAQuarterOfTheSpeed) {
  Governor g;
  g.load(buildNamed("7630"), kT0);
  // For the 7630 build, each chart value times 4 lies within 1% of 1200 after 30 s, so the chart
  // holds about 300.
  g.refresh(kT0 + seconds(30));
  for (uint16_t value : holdingBlock(g, holding::kChart, holding::kChartCount)) {
    EXPECT_NEAR(value * 4.0, 1200.0, 1200.0 * 0.01);
  }
}

TEST(ChartBlock, StandingEngineGivesZeros) {
  Governor g;
  g.load(buildNamed("current"), kT0);
  // At 300 ms the engine is still at rest, so all 30 chart samples are 0.
  g.refresh(kT0 + milliseconds(300));
  for (uint16_t value : holdingBlock(g, holding::kChart, holding::kChartCount)) EXPECT_EQ(value, 0);
}

// --- monitored values -------------------------------------------------------------------------

// Rows of the current build: 0 speed, 1 set point, 2 error (rpm with 100 gear teeth: 0.6 rpm
// per Hz), 3 fuel demand (per mille), 4 actuator position (of 4095), 15 status word.
TEST(Monitored, SpeedSetPointErrorAndStatusAgree) {
  Governor g;
  g.load(buildNamed("current"), kT0);
  // At 2 s the engine is still rising, so the status word carries running and ramping, and the
  // error row, read as signed, is the set point minus the speed. By 30 s the speed is within 1% of
  // 1800, and ramping has given way to in control.
  g.refresh(kT0 + seconds(2));  // rising
  auto rows = holdingBlock(g, holding::kMonitored, 17);
  EXPECT_GT(rows[0], 0);
  EXPECT_EQ(rows[1], 1800);
  EXPECT_NEAR(static_cast<int16_t>(rows[2]), 1800 - rows[0], 1);
  EXPECT_EQ(rows[15], kStatusRunning | kStatusRamping);
  g.refresh(kT0 + seconds(30));  // settled
  rows = holdingBlock(g, holding::kMonitored, 17);
  EXPECT_NEAR(rows[0], 1800, 18);
  EXPECT_EQ(rows[15], kStatusRunning | kStatusInControl);
  EXPECT_LE(rows[3], 1000);
  EXPECT_LE(rows[4], 4095);
  EXPECT_NEAR(rows[6] * 0.05, 24.0, 0.5) << "supply voltage at 0.05 V per count";
  // Input registers mirror the monitored values; discrete inputs carry the status bits.
  for (uint16_t i = 0; i < 17; ++i) EXPECT_EQ(g.get(Table::inputRegisters, i), rows[i]) << i;
  EXPECT_EQ(g.get(Table::discreteInputs, 0), 1);
  EXPECT_EQ(g.get(Table::discreteInputs, 1), 1);
  EXPECT_EQ(g.get(Table::discreteInputs, 3), 0);
}

TEST(Monitored, WritingTheRatedSpeedMovesTheEngine) {
  Governor g;
  g.load(buildNamed("current"), kT0);
  // Register 1 takes hertz. 2000 written at 10 s shows as a set point of 1200 rpm at 0.6 rpm per
  // Hz (2000 × 0.6 = 1200), while the last chart sample approaches 2000.
  g.set(Table::holdingRegisters, 1, 2000, kT0 + seconds(10));
  g.refresh(kT0 + seconds(40));
  EXPECT_EQ(g.get(Table::holdingRegisters, holding::kMonitored + 1), 1200);
  EXPECT_NEAR(g.get(Table::holdingRegisters, holding::kMonitored), 1200, 12);
  EXPECT_NEAR(g.get(Table::holdingRegisters, holding::kChart + 29), 2000, 20) << "chart in Hz";
}

TEST(Monitored, SpeedsFollowTheGearTeethAndLegacyUnits) {
  Governor g;
  g.load(buildNamed("current"), kT0);
  // With 120 gear teeth in register 0, the set point row becomes 1500. This fits rpm = Hz × 60 /
  // teeth at 3000 Hz: 3000 × 60 / 120 = 1500, and 3000 × 60 / 100 = 1800.
  g.set(Table::holdingRegisters, 0, 120, kT0);
  g.refresh(kT0 + seconds(30));
  EXPECT_EQ(g.get(Table::holdingRegisters, holding::kMonitored + 1), 1500);
  g.load(buildNamed("7630"), kT0);  // no gear teeth: hertz
  g.refresh(kT0 + seconds(30));
  EXPECT_EQ(g.get(Table::holdingRegisters, holding::kMonitored + 1), 1200);
  g.load(buildNamed("7710"), kT0);  // row 3: actuator feedback near mid travel (512)
  g.refresh(kT0 + seconds(30));
  EXPECT_NEAR(g.get(Table::holdingRegisters, holding::kMonitored + 3), 512, 30);
}

TEST(Monitored, SetPinsALiveRegisterUntilAnotherGovernorIsPlugged) {
  Governor g;
  g.load(buildNamed("current"), kT0);
  // set pins values that refresh would otherwise recompute, in holding registers and discrete
  // inputs alike, and refresh at 30 s keeps all three. Loading a build again, even the same one,
  // releases the pins, so the speed row returns near 1800.
  g.set(Table::holdingRegisters, holding::kMonitored, 0xFFFF, kT0);
  g.set(Table::holdingRegisters, holding::kChart + 29, 6001, kT0);
  g.set(Table::discreteInputs, 2, 1, kT0);
  g.refresh(kT0 + seconds(30));
  EXPECT_EQ(g.get(Table::holdingRegisters, holding::kMonitored), 0xFFFF);
  EXPECT_EQ(g.get(Table::holdingRegisters, holding::kChart + 29), 6001);
  EXPECT_EQ(g.get(Table::discreteInputs, 2), 1);
  g.load(buildNamed("current"), kT0 + seconds(30));
  g.refresh(kT0 + seconds(60));
  EXPECT_NEAR(g.get(Table::holdingRegisters, holding::kMonitored), 1800, 18);
}

// --- identification and register map -----------------------------------------------------

struct IdentityCase {
  // Expected layout of one build: identification and hardware blocks, left empty when the build
  // has none, then the legacy signature, where the function code lives, and how many parameter and
  // monitored registers there are.
  const char* model;
  std::vector<uint16_t> identification;  // 40901..40905, empty when absent
  std::vector<uint16_t> hardware;        // 40906..40907, empty when absent
  std::vector<uint16_t> legacy;          // 40021..40024 when a legacy signature
  uint16_t functionCodeAddress;
  uint16_t parameters;
  uint16_t monitored;
};

// Names a failing parameter by its model instead of a byte dump.
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.model; }

class Identity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(Identity, RegistersTellTheToolWhichGovernorThisIs) {
  const IdentityCase& c = GetParam();
  Governor g;
  g.load(buildNamed(c.model), kT0);
  if (c.identification.empty()) {
    EXPECT_FALSE(g.exists(Table::holdingRegisters, holding::kIdentification, 1));
  } else {
    EXPECT_EQ(holdingBlock(g, holding::kIdentification, 5), c.identification);
  }
  if (c.hardware.empty()) {
    EXPECT_FALSE(g.exists(Table::holdingRegisters, holding::kHardwareIdentification, 1));
  } else {
    EXPECT_EQ(holdingBlock(g, holding::kHardwareIdentification, 2), c.hardware);
  }
  const auto signature = holdingBlock(g, holding::kLegacySignature, 4);
  // The signature test looks only at words 2 to 4 being 5, 1 and 1, whatever the first word holds.
  // Current builds must fail it, and legacy ones must hold exactly the listed words.
  const bool looksLegacy = signature[1] == 5 && signature[2] == 1 && signature[3] == 1;
  if (c.legacy.empty()) {
    EXPECT_FALSE(looksLegacy) << "a current governor must not pass the legacy signature test";
  } else {
    EXPECT_EQ(signature, c.legacy);
  }
  EXPECT_TRUE(g.exists(Table::holdingRegisters, c.functionCodeAddress, 1));
  EXPECT_EQ(g.get(Table::holdingRegisters, c.functionCodeAddress), g.build().functionCode);
  EXPECT_TRUE(g.exists(Table::holdingRegisters, holding::kParameters, c.parameters));
  // Blocks are checked at both ends: the whole counted range exists, and the register just after
  // it does not.
  EXPECT_TRUE(g.exists(Table::holdingRegisters, holding::kMonitored, c.monitored));
  EXPECT_FALSE(g.exists(Table::holdingRegisters, holding::kMonitored + c.monitored, 1));
  EXPECT_TRUE(g.exists(Table::holdingRegisters, holding::kChart, 30));
  EXPECT_FALSE(g.exists(Table::holdingRegisters, holding::kChart + 30, 1));
  // Defaults, minimums and maximums exist only on builds without a legacy signature, and each is
  // exactly as long as the parameter block.
  const bool hasLimits = c.legacy.empty();
  for (uint16_t block : {holding::kDefaults, holding::kMinimums, holding::kMaximums}) {
    EXPECT_EQ(g.exists(Table::holdingRegisters, block, c.parameters), hasLimits) << block;
    EXPECT_FALSE(g.exists(Table::holdingRegisters, block + c.parameters, 1)) << block;
  }
  // Legacy builds have a single function code register with nothing mapped after it.
  if (!c.legacy.empty()) {
    EXPECT_FALSE(g.exists(Table::holdingRegisters, holding::kLegacyFunctionCode + 1, 1));
  }
}

// Test names become model_current, model_basic, model_7710 and model_7630.
INSTANTIATE_TEST_SUITE_P(
    Builds, Identity,
    ::testing::Values(
        IdentityCase{"current", {8400, 23, 17, 40, 30}, {6, 12}, {}, holding::kFunctionCode, 40, 17},
        IdentityCase{"basic", {5200, 12, 12, 24, 18}, {}, {}, holding::kFunctionCode, 24, 12},
        IdentityCase{"7710", {}, {}, {1200, 5, 1, 1}, holding::kLegacyFunctionCode, 21, 8},
        IdentityCase{"7630", {}, {}, {300, 5, 1, 1}, holding::kLegacyFunctionCode, 21, 8}),
    [](const auto& param_info) { return std::string("model_") + param_info.param.model; });

// For every parameter of every build, the default lies between its minimum and maximum, and the
// minimum is not above the maximum.
TEST(Limits, DefaultsMinimumsAndMaximumsAreConsistent) {
  for (const char* name : {"current", "basic", "7710", "7630"}) {
    for (const SetupParameter& p : buildNamed(name).parameters) {
      EXPECT_LE(p.minimum, p.maximum) << name;
      EXPECT_GE(p.value, p.minimum) << name;
      EXPECT_LE(p.value, p.maximum) << name;
    }
  }
}

// --- write checks -------------------------------------------------------------------------

struct WriteCase {
  const char* model;
  uint16_t address;
  std::vector<uint16_t> values;
  // 0 when the write is accepted; otherwise the exception code checkHoldingWrite must return.
  uint8_t expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.model << " address " << c.address << " x" << c.values.size();
}

class WriteCheck : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteCheck, AnswersTheRightException) {
  const WriteCase& c = GetParam();
  Governor g;
  g.load(buildNamed(c.model), kT0);
  EXPECT_EQ(g.checkHoldingWrite(c.address, c.values), c.expected);
}

// The block is judged as a whole. For example, three values at 38 run into 40, past the current
// build's 40 parameters (0 to 39), so the write fails with illegal address although 38 and 39
// exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteCheck,
    ::testing::Values(
        WriteCase{"current", 1, {11000}, 0},                      // rated speed at its maximum
        WriteCase{"current", 1, {11001}, kExceptionIllegalValue}, // one above
        WriteCase{"current", 1, {99}, kExceptionIllegalValue},    // one below
        WriteCase{"current", 1, {0xFFFF}, kExceptionIllegalValue},// -1 as a signed register
        WriteCase{"current", 16, {0}, 0},                         // unused slot keeps 0
        WriteCase{"current", 16, {1}, kExceptionIllegalValue},
        WriteCase{"current", 39, {3}, 0},                         // last parameter
        WriteCase{"current", 40, {0}, kExceptionIllegalAddress},  // past the parameters
        WriteCase{"current", 38, {1, 1, 1}, kExceptionIllegalAddress},
        WriteCase{"current", 3, {30, 101}, kExceptionIllegalValue},  // second value too high
        WriteCase{"current", holding::kFunctionCode, {7}, 0},
        WriteCase{"current", holding::kIdentification, {8400}, kExceptionIllegalAddress},
        WriteCase{"current", holding::kMonitored, {0}, kExceptionIllegalAddress},
        WriteCase{"current", holding::kMinimums, {0}, kExceptionIllegalAddress},
        WriteCase{"basic", 23, {1}, 0},
        WriteCase{"basic", 24, {0}, kExceptionIllegalAddress},
        WriteCase{"7710", 20, {11000}, 0},                        // parameter 21 = signature word
        WriteCase{"7710", 20, {300}, kExceptionIllegalValue},     // would turn it into a 7630
        WriteCase{"7710", 21, {5}, kExceptionIllegalAddress},     // rest of the signature
        WriteCase{"7710", holding::kLegacyFunctionCode, {4}, 0},
        WriteCase{"7630", 1, {1025}, 0},                          // shown as 25
        WriteCase{"7630", 1, {25}, kExceptionIllegalValue},
        WriteCase{"7630", 20, {301}, kExceptionIllegalValue},
        WriteCase{"7630", 0, {1}, kExceptionIllegalValue}));      // a slot the model lacks

// --- request checks -------------------------------------------------------------------------

struct RequestCase {
  const char* what;
  std::vector<uint8_t> frame;  // slave, function, data (the CRC bytes are added)
  // The code checkRequest must return, 0 when the request is served. 2 is illegal address and 3 is
  // illegal value, as the TCP test and the poller's messages show, and the functions the simulator
  // does not serve answer 1.
  uint8_t expected;
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.what; }

class RequestCheck : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestCheck, AnswersTheRightException) {
  Governor g;
  g.load(buildNamed("current"), kT0);
  std::vector<uint8_t> frame = GetParam().frame;
  // Two zero bytes are appended where the CRC goes. Since the accepted cases still answer 0, these
  // checks turn on the bytes before them.
  frame.push_back(0);
  frame.push_back(0);
  EXPECT_EQ(SlaveServer::checkRequest(g, frame), GetParam().expected);
}

// Reading 2 at 39 reaches 40, past the parameters, so the answer is 2. 17 input registers exist
// but 18 do not, and 16 coils from 0 fit while 2 from 15 reach 16. Writing 2000 (0x07D0) to
// register 1 passes, since the write cases put its range at 100..11000, and read/write registers
// checks its write part the same way. An AND mask of 0 leaves the OR mask as the value, so 256 is
// refused and 50 accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestCheck,
    ::testing::Values(
        RequestCase{"identification", {1, 3, 0x03, 0x84, 0, 5}, 0},
        RequestCase{"zero count", {1, 3, 0x03, 0x84, 0, 0}, 3},
        RequestCase{"126 registers", {1, 3, 0, 0, 0, 126}, 3},
        RequestCase{"unmapped", {1, 3, 0x03, 0xB6, 0, 1}, 2},
        RequestCase{"gap after parameters", {1, 3, 0, 39, 0, 2}, 2},
        RequestCase{"input registers", {1, 4, 0, 0, 0, 17}, 0},
        RequestCase{"input registers past the end", {1, 4, 0, 0, 0, 18}, 2},
        RequestCase{"coils", {1, 1, 0, 0, 0, 16}, 0},
        RequestCase{"coils past the end", {1, 1, 0, 15, 0, 2}, 2},
        RequestCase{"discrete inputs", {1, 2, 0, 0, 0, 16}, 0},
        RequestCase{"single coil on", {1, 5, 0, 2, 0xFF, 0}, 0},
        RequestCase{"single coil bad value", {1, 5, 0, 2, 0x12, 0x34}, 3},
        RequestCase{"single register in range", {1, 6, 0, 1, 0x07, 0xD0}, 0},
        RequestCase{"single register out of range", {1, 6, 0, 0, 0x4E, 0x20}, 3},
        RequestCase{"multiple registers", {1, 16, 0, 3, 0, 2, 4, 0, 30, 0, 20}, 0},
        RequestCase{"byte count disagrees", {1, 16, 0, 3, 0, 2, 3, 0, 30, 0}, 3},
        RequestCase{"byte count beyond the frame", {1, 16, 0, 3, 0, 2, 4, 0, 30}, 3},
        RequestCase{"multiple coils", {1, 15, 0, 0, 0, 10, 2, 0xFF, 0x03}, 0},
        RequestCase{"mask write out of range", {1, 22, 0, 3, 0, 0, 0x01, 0x00}, 3},
        RequestCase{"mask write in range", {1, 22, 0, 3, 0, 0, 0, 50}, 0},
        RequestCase{"read/write registers", {1, 23, 0x03, 0x84, 0, 5, 0, 1, 0, 1, 2, 0x07, 0xD0}, 0},
        RequestCase{"read/write registers, bad write", {1, 23, 0x03, 0x84, 0, 5, 0, 0, 0, 1, 2, 0x07, 0xD0}, 3},
        RequestCase{"report slave id", {1, 17}, 1},
        RequestCase{"diagnostics", {1, 8, 0, 0, 0, 0}, 1},
        RequestCase{"unknown function", {1, 65, 0, 0, 0, 1}, 1},
        RequestCase{"truncated read", {1, 3, 0}, 3}),
    [](const auto& param_info) {
      // Parameter names may hold only letters, digits and underscores, so every other character
      // becomes '_': "read/write registers, bad write" turns into read_write_registers__bad_write.
      std::string name = param_info.param.what;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// --- command channel ------------------------------------------------------------------------

struct CommandCase {
  const char* line;
  const char* answer;  // exact, or a prefix when it ends in '*'
};

TEST(Control, CommandsAnswerOneLineEach) {
  Governor g;
  g.load(buildNamed("current"), kT0);
  Fault fault;
  Control control(g, fault);
  // All commands run in order against one Control, so each sees what earlier ones did. set accepts
  // 12000 despite the write limits, and -1 is stored as 65535. model 7710 unmaps 40901, refuse
  // hides 40901..40905 until model basic loads a whole governor again, and traffic without a
  // LineTraffic answers err no line.
  const CommandCase cases[] = {
      {"get 40901 5", "ok 8400 23 17 40 30"},
      {"get 40906 2", "ok 6 12"},
      {"  get   40001  ", "ok 100"},
      {"get 40950", "err register 40950*"},
      {"get 40001 0", "err bad count*"},
      {"get 40001 41", "err register 40001*"},
      {"get 50001", "err bad register number*"},
      {"get", "err usage: get*"},
      {"set 40001 12000", "ok"},  // no limit check on the bench
      {"get 40001", "ok 12000"},
      {"set 40002 -1", "ok"},
      {"get 40002", "ok 65535"},
      {"set 40002 65536", "err bad value*"},
      {"set 40001", "err usage: set*"},
      {"set 00003 1", "ok"},
      {"get 00001 4", "ok 1 0 1 0"},
      {"fault exception 4", "ok fault exception 4"},
      {"fault exception 0", "err usage: fault*"},
      {"fault exception", "err usage: fault*"},
      {"fault late 5", "err usage: fault*"},
      {"fault late", "ok fault late"},
      {"fault none", "ok fault none"},
      {"model 7710", "ok model 7710"},
      {"get 40021 4", "ok 1200 5 1 1"},
      {"get 40901", "err register 40901*"},
      {"model 5200", "err usage: model*"},
      {"model basic", "ok model basic"},
      {"refuse 40901 5", "ok refuse 40901 5"},
      {"get 40905", "err register 40905*"},
      {"get 40021 4", "ok 0 1 1 3"},
      {"refuse 40901", "err usage: refuse*"},
      {"refuse 30001 1", "err usage: refuse*"},
      {"refuse 40901 0", "err usage: refuse*"},
      {"model basic", "ok model basic"},  // a whole governor again
      {"get 40901", "ok 5200"},
      {"traffic", "err no line"},
      {"traffic now", "err usage: traffic"},
      {"frobnicate", "err unknown command 'frobnicate'"},
      {"quit", "ok bye"},
  };
  for (const CommandCase& c : cases) {
    const ControlAnswer a = control.execute(c.line, kT0);
    const std::string expected = c.answer;
    // A trailing '*' makes the rest a prefix: rfind from position 0 returns 0 only when the answer
    // starts with it.
    if (expected.back() == '*') {
      EXPECT_EQ(a.text.rfind(expected.substr(0, expected.size() - 1), 0), 0u)
          << c.line << " -> " << a.text;
    } else {
      EXPECT_EQ(a.text, expected) << c.line;
    }
    // Only the quit command may set quit.
    EXPECT_EQ(a.quit, std::string(c.line) == "quit") << c.line;
  }
}

TEST(Control, TrafficTellsWhatTheLineHasSeen) {
  Governor g;
  g.load(buildNamed("current"), kT0);
  Fault fault;
  LineTraffic traffic{3, 1};
  // Control is given the LineTraffic's address, so a change made after construction shows in the
  // next traffic answer.
  Control control(g, fault, &traffic);
  EXPECT_EQ(control.execute("traffic", kT0).text, "ok requests 3 held 1");
  traffic.repliesHeld = 0;
  EXPECT_EQ(control.execute("traffic", kT0).text, "ok requests 3 held 0");
}

TEST(Control, FaultCommandsSetTheSharedFault) {
  Governor g;
  g.load(buildNamed("current"), kT0);
  Fault fault;
  // Fault commands write straight into the Fault object the Control was built with, so the test
  // reads kind and exception code from that object, and each accepted fault command replaces the
  // kind before it.
  Control control(g, fault);
  control.execute("fault exception 200", kT0);
  EXPECT_EQ(fault.kind, FaultKind::exception);
  EXPECT_EQ(fault.exceptionCode, 200);
  control.execute("fault wrongslave", kT0);
  EXPECT_EQ(fault.kind, FaultKind::wrongSlave);
  control.execute("fault badcrc", kT0);
  EXPECT_EQ(fault.kind, FaultKind::badCrc);
  control.execute("fault bogus", kT0);
  EXPECT_EQ(fault.kind, FaultKind::badCrc) << "a refused command changes nothing";
}

}  // namespace
}  // namespace sim
