// Identification and Read All over a fake governor: the chain of requests, the boxes, the cells,
// and the ends a chain can have.
#include <QSignalSpy>

#include "exchange_fixture.h"
#include "tool/link/link_requests.h"
#include "tool/model/grid_layout.h"
#include "tool/model/read_all.h"

namespace {

using Started = FakeOstrel::Started;

// The reads of a chain as (first register, count).
std::vector<std::pair<int32_t, int16_t>> Reads(const std::vector<Started>& started) {
  // A write anywhere in the chain fails the test with its address. The pairs keep the order the
  // requests were started in, so a comparison checks the sequence as well as the set.
  std::vector<std::pair<int32_t, int16_t>> reads;
  for (const Started& s : started) {
    EXPECT_FALSE(s.isWrite) << s.pointAddress;
    reads.emplace_back(s.pointAddress, s.dataLength);
  }
  return reads;
}

class ReadAll : public ExchangeTest {
 protected:
  // The seven boxes are returned in the order the expected vectors use: model, version, hardware,
  // monitored, setup, menu, config. identify takes the hardware last, so identify(8400, 23, 17,
  // 40, 12) shows 12 third.
  std::vector<QString> Identification() const {
    return {f.txtrd_model_num,   f.txtrd_version_num, f.txtrd_hardware_num,    f.txtrd_monitored_parms,
            f.txtrd_setup_parms, f.txtrd_menu_parms,  f.txtrd_config_parms};
  }
  // The commands that need a loaded governor follow it; Read All itself is always there.
  void ExpectGovernorCommands(bool loaded) const {
    EXPECT_EQ(f.governorLoaded, loaded);
    for (const ControlState* c : {&f.cmdWriteAll, &f.Command1, &f.btnViewChartToggle[0], &f.mnuFileOpen,
                                  &f.mnuFileSave, &f.mnuFileConvert, &f.mnuFilePrint, &f.mnuViewRecorder,
                                  &f.cmdStartStopMonitoring}) {
      EXPECT_EQ(c->enabled, loaded);
    }
    EXPECT_TRUE(f.cmdReadAll.enabled);
  }
};

TEST_F(ReadAll, CurrentModelReadsIdentityHardwareBlockAndEveryBlockAtStartUp) {
  governor.identify(8400, 23, 17, 40, 12);
  governor.fillParameters(40);
  governor.set(40701, {12});
  QSignalSpy ended(&f, &Form1Model::readAllEnded);
  serveUntilIdle();

  // The signature is read first at 40021, then the identity at 40901 and the hardware block at
  // 40906. Four blocks of 40 follow, whose cells below show values, defaults, minimums and
  // maximums, and last comes the function code at 40701.
  EXPECT_EQ(Reads(takeStarted()), (std::vector<std::pair<int32_t, int16_t>>{
                                      {40021, 4}, {40901, 5}, {40906, 2}, {40001, 40}, {40301, 40},
                                      {40401, 40}, {40501, 40}, {40701, 1}}));
  EXPECT_EQ(Identification(), (std::vector<QString>{"8400", "23", "12", "17", "40", "30", "6"}));
  // The key is the model, the hardware in three digits and the software in two: 8400, 012 and 23.
  // With software 12 and no hardware, the next test gets 5200, 000, 12.
  EXPECT_EQ(f.governorKey, "840001223");
  EXPECT_EQ(f.Label1.caption, "TLV-8400 Parameter Setup");
  for (int p = 0; p < 40; ++p) {
    if (p == 16 || p == 31) {  // "17 -" and "32 -": not present
      for (ParamColumn c : {ParamColumn::Value, ParamColumn::Default, ParamColumn::Minimum, ParamColumn::Maximum}) {
        EXPECT_EQ(cell(p, c), "-") << p;
      }
      continue;
    }
    // The fake fills parameter index p with value 100+p, default 200+p, minimum p and maximum
    // 1000+p, so index 5 shows 105, 205, 5 and 1005.
    EXPECT_EQ(cell(p, ParamColumn::Value), QString::number(100 + p)) << p;
    EXPECT_EQ(cell(p, ParamColumn::Default), QString::number(200 + p)) << p;
    EXPECT_EQ(cell(p, ParamColumn::Minimum), QString::number(p)) << p;
    EXPECT_EQ(cell(p, ParamColumn::Maximum), QString::number(1000 + p)) << p;
  }
  EXPECT_EQ(f.txtFunctionCode.text, "12");
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(1, 1), "103");  // tuning row 1 mirrors parameter 4
  EXPECT_EQ(f.exchange.readAll.phase, ReadAllPhase::Finished);
  EXPECT_EQ(f.exchange.readAll.blocksFailed, 0);
  EXPECT_EQ(ended.count(), 1);
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// With software 12 the chain goes from the identity read straight to the value block, so the third
// read is 24 registers at 40001 and the hardware box shows 0.
TEST_F(ReadAll, SoftwareBelowTwentySkipsTheHardwareBlock) {
  governor.identify(5200, 12, 12, 24, 77);
  governor.fillParameters(24);
  serveUntilIdle();
  const auto reads = Reads(takeStarted());
  ASSERT_GE(reads.size(), 3u);
  EXPECT_EQ(reads[2], (std::pair<int32_t, int16_t>{40001, 24}));
  EXPECT_EQ(Identification(), (std::vector<QString>{"5200", "12", "0", "12", "24", "30", "5"}));
  EXPECT_EQ(f.governorKey, "520000012");
  EXPECT_EQ(cell(1, ParamColumn::Value), "101");
}

TEST_F(ReadAll, LegacyModelsTakeTheirIdentityAndBuiltInLimitsAndReadOnlyTheValues) {
  struct Case {
    int16_t word0;
    const char* model;
    const char* key;
    const char* param2Maximum;  // built-in table
  };
  for (const Case& c : {Case{400, "7710", "771000000", "11000"}, Case{301, "7710", "771000000", "11000"},
                        Case{300, "7630", "763000000", "300"}}) {
    SCOPED_TRACE(c.word0);
    // Before each case, queued requests are dropped and the fake is replaced, so each chain meets
    // only the governor of its own case.
    dropQueuedRequests();
    governor = FakeGovernor{};
    governor.signLegacy(c.word0);
    governor.set(40001, {0, 1025, 1300, 25});
    governor.set(40025, {3});
    cmdReadAll_Click(f);
    serveUntilIdle();

    // A legacy chain reads only the signature and 21 values. Its defaults, minimums and maximums
    // come from a built-in table, as the parameter 2 maximum shows.
    EXPECT_EQ(Reads(takeStarted()), (std::vector<std::pair<int32_t, int16_t>>{{40021, 4}, {40001, 21}}));
    EXPECT_EQ(Identification(), (std::vector<QString>{c.model, "0", "0", "8", "21", "19", "5"}));
    EXPECT_EQ(f.governorKey, c.key);
    EXPECT_EQ(cell(1, ParamColumn::Maximum), c.param2Maximum);
    EXPECT_EQ(cell(3, ParamColumn::Value), "25");
    EXPECT_EQ(f.exchange.readAll.phase, ReadAllPhase::Finished);
  }
  // The 7630 shows its parameters 2 and 3 1000 below their registers; its first slot is unused.
  EXPECT_EQ(cell(0, ParamColumn::Value), "-");
  // These checks see only the last case, the 7630: its registers 1025 and 1300 show as 25 and 300.
  EXPECT_EQ(cell(1, ParamColumn::Value), "25");
  EXPECT_EQ(cell(2, ParamColumn::Value), "300");
}

// Register 40021 begins with 400 as the first legacy case does, yet the second read is the
// identity at 40901 and the model box shows 5200.
TEST_F(ReadAll, AnAlmostSignatureIsNoLegacyGovernor) {
  governor.set(40021, {400, 5, 2, 1});
  governor.identify(5200, 12, 12, 24, 0);
  serveUntilIdle();
  const auto reads = Reads(takeStarted());
  ASSERT_GE(reads.size(), 2u);
  EXPECT_EQ(reads[1], (std::pair<int32_t, int16_t>{40901, 5}));
  EXPECT_EQ(f.txtrd_model_num, "5200");
}

TEST_F(ReadAll, ButtonForgetsTheGovernorAndLocksUntilTheConfigurationIsLoaded) {
  governor.identify(8400, 23, 17, 40, 12);
  governor.fillParameters(40);
  serveUntilIdle();
  // The status columns and Check1 are shown first, so the click can be seen to hide them and
  // return to the Min/Max layout.
  ShowStatusColumns(f);
  f.Check1.visible = true;

  f.txtFunctionCode.text = "5";  // the governor before
  cmdReadAll_Click(f);
  EXPECT_EQ(f.Label1.caption, "Parameter Setup");
  EXPECT_EQ(Identification(), std::vector<QString>(7));
  EXPECT_EQ(f.txtFunctionCode.text, "");
  EXPECT_EQ(f.Label8.caption, "");
  EXPECT_EQ(f.Label10.caption, "");
  for (int p = 0; p < 40; ++p) EXPECT_EQ(cell(p, ParamColumn::Value), "") << p;
  EXPECT_EQ(f.MSFlexGrid2.TextMatrix(1, 0), "");
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(1, 0), "");
  for (const ControlState* c : {&f.cmdWriteAll, &f.Command1, &f.btnViewChartToggle[0], &f.mnuFileOpen,
                                &f.mnuFileSave, &f.mnuFileConvert, &f.mnuFilePrint, &f.mnuViewRecorder}) {
    EXPECT_FALSE(c->enabled);
  }
  EXPECT_TRUE(f.cmdReadAll.enabled);
  EXPECT_FALSE(f.Check1.visible);
  EXPECT_FALSE(f.Check1.enabled);
  for (const TextBoxState& box : f.txt_rpm) EXPECT_FALSE(box.visible);
  EXPECT_TRUE(f.minMaxShown);
  EXPECT_EQ(f.Command1.caption, "View Status");
  EXPECT_EQ(f.MSFlexGrid1.ColWidth(3), 810);
  // The click queues the legacy identification at the head of the ring before any tick runs, and
  // the chain is then in its first phase.
  EXPECT_EQ(f.transmitRing.At(f.transmitRing.RingHead).RequestCode, kReadLegacyIdentification);
  EXPECT_EQ(f.exchange.readAll.phase, ReadAllPhase::Identifying);

  serveUntilIdle();
  ExpectGovernorCommands(true);
  EXPECT_EQ(cell(0, ParamColumn::Value), "100");
}

// Identification numbers the tool cannot hold are refused: a message, nothing read, nothing
// filled, and the window usable.
TEST_F(ReadAll, IdentificationOutsideTheTablesIsRefused) {
  struct Case {
    int16_t model, software, monitored, setup, hardware;
  };
  // Each row differs in one number from an identity the tests accept elsewhere: model -1 or 10000,
  // software 100, hardware 1000, setup 41 or -1, monitored 18 or -3.
  const Case cases[] = {
      {-1, 23, 17, 40, 12},    {10000, 12, 12, 24, 0}, {8400, 100, 17, 40, 12}, {8400, 23, 17, 40, 1000},
      {8400, 23, 17, 41, 12},  {8400, 23, 18, 40, 12}, {8400, 23, -3, 40, 12},  {8400, 23, 17, -1, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << " " << c.software << " " << c.monitored << " " << c.setup
                                    << " " << c.hardware);
    dropQueuedRequests();
    governor = FakeGovernor{};
    governor.identify(c.model, c.software, c.monitored, c.setup, c.hardware);
    governor.fillParameters(40);
    messages.clear();
    cmdReadAll_Click(f);
    serveUntilIdle();
    // Only the signature at 40021 and the identity reads from 40900 up may go out; no parameter
    // block is read.
    for (const Started& s : takeStarted()) EXPECT_TRUE(s.pointAddress >= 40900 || s.pointAddress == 40021);
    EXPECT_EQ(messages.size(), 1);
    // A refused identity leaves no parameters and the configuration marked missing. The grid stays
    // empty, and the chain ends Failed with the commands locked.
    EXPECT_EQ(f.paramCount, 0);
    EXPECT_TRUE(f.configMissing);
    EXPECT_EQ(cell(0, ParamColumn::Value), "");
    EXPECT_EQ(f.exchange.readAll.phase, ReadAllPhase::Failed);
    ExpectGovernorCommands(false);
  }
}

TEST_F(ReadAll, UnansweredIdentificationEndsTheChainAndAReadAllLaterWorks) {
  governor.identify(8400, 23, 17, 40, 12);
  governor.fillParameters(40);
  reply = Reply::Silent;
  // The click comes before any tick, so the queue holds both the start-up identification and the
  // button's.
  cmdReadAll_Click(f);
  // Start-up request and the button's: each is given up on the sixth tick after its start.
  serve(1);
  ASSERT_EQ(f.RequestState, kReadLegacyIdentification);
  serve(5);
  EXPECT_EQ(f.RequestState, kReadLegacyIdentification);
  serve(1);
  EXPECT_EQ(f.RequestState, 0);
  serveUntilIdle();
  EXPECT_EQ(takeStarted().size(), 2u);
  EXPECT_EQ(f.exchange.readAll.phase, ReadAllPhase::Failed);
  EXPECT_EQ(f.Label1.caption, "No governor identified on COM1");
  ExpectGovernorCommands(false);

  reply = Reply::Answer;  // the governor is back
  cmdReadAll_Click(f);
  serveUntilIdle();
  EXPECT_EQ(f.exchange.readAll.phase, ReadAllPhase::Finished);
  // Index 39 shows 1039, the maximum the fake gives it, so the second chain ran to the last block.
  EXPECT_EQ(cell(39, ParamColumn::Maximum), "1039");
}

TEST_F(ReadAll, GovernorLostWhileReadingBlocksGivesEachUpAndFinishes) {
  governor.identify(8400, 23, 17, 40, 12);
  serve(3);  // 40021, 40901, 40906 answered
  ASSERT_EQ(f.exchange.readAll.phase, ReadAllPhase::ReadingBlocks);
  reply = Reply::Fail;
  failCode = 263;
  serveUntilIdle();
  EXPECT_EQ(f.statusBarText, "Slave Device Timeout 263");
  EXPECT_TRUE(f.RichTextBox1.visible);  // four link errors in a row
  EXPECT_EQ(f.exchange.readAll.phase, ReadAllPhase::Finished);
  // The five reads left after the identity, four blocks of 40 and the function code at 40701, each
  // fail, and the chain still finishes.
  EXPECT_EQ(f.exchange.readAll.blocksFailed, 5);
  // The identity was read before the link failed, so the governor stays loaded and its commands
  // stay unlocked.
  ExpectGovernorCommands(true);
}

}  // namespace
