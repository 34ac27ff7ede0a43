// Write All over a fake governor: the identity check, the writes with the progress bar, and every
// way it can end.
#include <QCoreApplication>

#include "exchange_fixture.h"
#include "tool/link/link_requests.h"
#include "tool/model/param_cells.h"
#include "tool/model/read_all.h"
#include "tool/model/write_all.h"

namespace {

using Started = FakeOstrel::Started;

class WriteAll : public ExchangeTest {
 protected:
  WriteAll() {
    QObject::connect(&f, &Form1Model::writeAllEnded, &f, [this] { ++endsSignalled; });
  }

  // The Write All pressed last has ended this way, and said so once.
  void ExpectEnded(WriteAllEnd end) {
    EXPECT_EQ(f.exchange.writeAll.end, end);
    EXPECT_EQ(endsSignalled, 1);
    endsSignalled = 0;
  }

  int endsSignalled = 0;

  void ReadCurrentGovernor() {
    governor.identify(8400, 23, 17, 40, 12);
    governor.fillParameters(40);
    serveUntilIdle();
    ASSERT_EQ(f.exchange.readAll.phase, ReadAllPhase::Finished);
    takeStarted();
  }

  std::vector<Started> Writes() {
    std::vector<Started> writes;
    for (const Started& s : takeStarted()) {
      if (s.isWrite) writes.push_back(s);
    }
    return writes;
  }

  // The window's own controls are back; those that need a loaded governor follow it (a governor
  // found in place of the one written to may be missing from the database).
  void ExpectUnlocked() const {
    for (const ControlState* c : {&f.cmdReadAll, &f.mnuView, &f.mnuPort}) EXPECT_TRUE(c->enabled);
    for (const ControlState* c : {&f.cmdWriteAll, &f.Command1, &f.btnViewChartToggle[0], &f.mnuFileOpen,
                                  &f.mnuFileSave, &f.mnuFileConvert, &f.mnuFilePrint, &f.mnuViewRecorder,
                                  &f.cmdStartStopMonitoring}) {
      EXPECT_EQ(c->enabled, f.governorLoaded);
    }
    EXPECT_TRUE(f.cmdWriteAll.visible);
    EXPECT_FALSE(f.barWriteAll.visible);
    EXPECT_FALSE(f.writeAllActive);
    EXPECT_FALSE(f.writeVerifyPending);
  }
};

TEST_F(WriteAll, ChecksTheGovernorThenWritesEveryPresentParameterInOrder) {
  ReadCurrentGovernor();
  SetParamValueText(f, 0, "120");
  SetParamValueText(f, 39, "-7");
  f.autoReadOn = true;
  f.cmdStartStopMonitoring.caption = "STOP Monitoring";

  cmdWriteAll_Click(f);
  EXPECT_TRUE(f.writeVerifyPending);
  EXPECT_FALSE(f.autoReadOn);
  EXPECT_EQ(f.cmdStartStopMonitoring.caption, "START Monitoring");
  EXPECT_EQ(f.Label9.caption, "Auto Read is OFF");
  for (const ControlState* c : {&f.cmdReadAll, &f.cmdWriteAll, &f.mnuView, &f.mnuPort, &f.cmdStartStopMonitoring}) {
    EXPECT_FALSE(c->enabled);
  }

  serve(3);  // 40021, 40901, 40906: the same governor
  EXPECT_FALSE(f.writeVerifyPending);
  EXPECT_TRUE(f.writeAllActive);
  EXPECT_TRUE(f.barWriteAll.visible);
  EXPECT_FALSE(f.cmdWriteAll.visible);
  EXPECT_EQ(f.barWriteAll.max, 38);  // parameters 17 and 32 are not present
  serve(5);
  EXPECT_EQ(f.barWriteAll.value, 5);

  serveUntilIdle();
  std::vector<int32_t> registers;
  for (const Started& w : Writes()) registers.push_back(w.pointAddress);
  std::vector<int32_t> expected;
  for (int p = 0; p < 40; ++p) {
    if (p != 16 && p != 31) expected.push_back(40001 + p);
  }
  EXPECT_EQ(registers.size(), 38u);
  EXPECT_EQ(registers.back(), 40040);
  EXPECT_EQ(governor.get(40001), 120);
  EXPECT_EQ(governor.get(40040), -7);
  EXPECT_EQ(governor.get(40017), 116);  // not present: untouched
  EXPECT_TRUE(f.governorLoaded);
  ExpectUnlocked();
  ExpectEnded(WriteAllEnd::Written);
  EXPECT_EQ(f.statusBarText, "Write All: 38 parameters written");
  EXPECT_FALSE(f.autoReadOn);  // monitoring stays off
  QCoreApplication::processEvents();
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(WriteAll, LegacyOffsetGovernorGetsItsOffsetBack) {
  governor.signLegacy(300);
  governor.set(40001, {0, 1025, 1300, 25});
  serveUntilIdle();
  ASSERT_EQ(cell(1, ParamColumn::Value), "25");
  SetParamValueText(f, 2, "280");
  takeStarted();
  cmdWriteAll_Click(f);
  serveUntilIdle();
  const std::vector<Started> writes = Writes();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes[0].pointAddress, 40002);  // parameter 1 of the 7630 is not present
  EXPECT_EQ(writes[0].value, 1025);
  EXPECT_EQ(governor.get(40003), 1280);
  EXPECT_EQ(writes.size(), 14u);
  ExpectUnlocked();
  ExpectEnded(WriteAllEnd::Written);
}

// Another governor connected between Read All and Write All: nothing is written, the message is
// shown and a Read All shows the new governor.
TEST_F(WriteAll, DifferentGovernorAbortsAndReadsAllInstead) {
  struct Swap {
    const char* name;
    void (*before)(FakeGovernor&);
    void (*after)(FakeGovernor&);
    const char* modelAfter;
  };
  const Swap swaps[] = {
      {"another model", [](FakeGovernor& g) { g.identify(8400, 23, 17, 40, 12); },
       [](FakeGovernor& g) { g.identify(5200, 12, 12, 24, 0); }, "5200"},
      {"another hardware", [](FakeGovernor& g) { g.identify(8400, 23, 17, 40, 12); },
       [](FakeGovernor& g) { g.identify(8400, 23, 17, 40, 13); }, "8400"},
      {"another software", [](FakeGovernor& g) { g.identify(5200, 12, 12, 24, 0); },
       [](FakeGovernor& g) { g.identify(5200, 13, 12, 24, 0); }, "5200"},
      {"software now reports hardware", [](FakeGovernor& g) { g.identify(5200, 12, 12, 24, 0); },
       [](FakeGovernor& g) { g.identify(5200, 22, 12, 24, 0); }, "5200"},
      {"legacy in place of current", [](FakeGovernor& g) { g.identify(8400, 23, 17, 40, 12); },
       [](FakeGovernor& g) { g.signLegacy(400); }, "7710"},
      {"7630 in place of 7710", [](FakeGovernor& g) { g.signLegacy(400); },
       [](FakeGovernor& g) { g.signLegacy(300); }, "7630"},
      {"current in place of legacy", [](FakeGovernor& g) { g.signLegacy(400); },
       [](FakeGovernor& g) {
         g.set(40021, {0, 0, 0, 0});
         g.identify(8400, 23, 17, 40, 12);
       },
       "8400"},
  };
  for (const Swap& swap : swaps) {
    SCOPED_TRACE(swap.name);
    dropQueuedRequests();
    governor = FakeGovernor{};
    governor.fillParameters(40);
    swap.before(governor);
    cmdReadAll_Click(f);
    serveUntilIdle();
    ASSERT_EQ(f.exchange.readAll.phase, ReadAllPhase::Finished);
    swap.after(governor);
    messages.clear();
    takeStarted();

    cmdWriteAll_Click(f);
    serveUntilIdle();
    EXPECT_TRUE(Writes().empty());
    // The Read All that follows may find no configuration for the new governor: its message
    // comes second.
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first(), kDifferentGovernorMessage);
    EXPECT_EQ(f.txtrd_model_num, swap.modelAfter);
    EXPECT_NE(f.exchange.readAll.phase, ReadAllPhase::Identifying);
    ExpectUnlocked();
    ExpectEnded(WriteAllEnd::DifferentGovernor);
  }
}

TEST_F(WriteAll, EveryParameterThatDidNotReachTheGovernorIsNamed) {
  ReadCurrentGovernor();
  failingWrites = {{40004, 3}, {40010, 0}};  // an exception, and a write never answered
  SetParamValueText(f, 5, "abc");
  SetParamValueText(f, 6, "99999");
  SetParamValueText(f, 7, "");
  cmdWriteAll_Click(f);
  serveUntilIdle();
  EXPECT_EQ(f.statusBarText, "OK 0");
  QCoreApplication::processEvents();
  ASSERT_EQ(messages.size(), 1);
  const QStringList lines = messages[0].split('\n');
  ASSERT_EQ(lines.size(), 6) << messages[0].toStdString();
  EXPECT_TRUE(lines[0].startsWith("Write All did not complete."));
  EXPECT_EQ(lines[1], "Parameter 4: Slave Device Exception Response 3");
  EXPECT_TRUE(lines[2].startsWith("Parameter 6: the Value cell holds no number")) << lines[2].toStdString();
  EXPECT_TRUE(lines[3].startsWith("Parameter 7: ")) << lines[3].toStdString();
  EXPECT_TRUE(lines[4].startsWith("Parameter 8: ")) << lines[4].toStdString();
  EXPECT_EQ(lines[5], "Parameter 10: no answer from the governor");

  // Nothing was written as 0, the good ones arrived, the window is usable again.
  EXPECT_EQ(governor.get(40006), 105);
  EXPECT_EQ(governor.get(40008), 107);
  EXPECT_EQ(governor.get(40004), 103);
  EXPECT_EQ(governor.get(40011), 110);
  EXPECT_EQ(f.barWriteAll.value, 0);
  ExpectUnlocked();
  ExpectEnded(WriteAllEnd::WritesFailed);
  // The failures stay readable until the next Write All.
  EXPECT_EQ(f.exchange.writeAll.failed.size(), 5u);
}

TEST_F(WriteAll, GovernorLostWhileWritingEndsWithEveryRemainingParameterNamed) {
  ReadCurrentGovernor();
  cmdWriteAll_Click(f);
  serve(3 + 10);  // the check and ten writes
  reply = Reply::Fail;
  serveUntilIdle(400);
  EXPECT_EQ(f.statusBarText, "Slave Device Timeout 263");
  EXPECT_TRUE(f.RichTextBox1.visible);
  QCoreApplication::processEvents();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0].count("Slave Device Timeout 263"), 28);
  ExpectUnlocked();
  ExpectEnded(WriteAllEnd::WritesFailed);
}

TEST_F(WriteAll, LateConfirmationOfAWriteGivenUpStillCounts) {
  ReadCurrentGovernor();
  failingWrites = {{40040, 0}};
  cmdWriteAll_Click(f);
  serve(3 + 37);  // all writes but the last one have been confirmed
  serve(1);       // the last goes out and stays on the link
  ASSERT_EQ(f.exchange.writeAll.inFlight, 39);
  link.busyFlag = true;
  serve(6);
  EXPECT_EQ(f.RequestState, 0);
  EXPECT_TRUE(f.writeAllActive);  // its end is the control's to tell
  link.busyFlag = false;
  emit link.WriteDone();
  QCoreApplication::processEvents();
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  ExpectUnlocked();
  ExpectEnded(WriteAllEnd::Written);
}

TEST_F(WriteAll, NothingToWriteSaysSoAndUnlocks) {
  governor.identify(8400, 23, 17, 0, 12);
  serveUntilIdle();
  ASSERT_EQ(f.paramCount, 0);
  cmdWriteAll_Click(f);
  serveUntilIdle();
  EXPECT_TRUE(Writes().empty());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("no parameter to write"));
  ExpectUnlocked();
  ExpectEnded(WriteAllEnd::NothingToWrite);
}

TEST_F(WriteAll, NeverStartsWithoutALoadedGovernor) {
  governor.identify(8400, 23, 17, 40, 12);
  reply = Reply::Silent;  // the identification at start-up goes unanswered
  serveUntilIdle();
  ASSERT_EQ(f.exchange.readAll.phase, ReadAllPhase::Failed);
  ASSERT_FALSE(f.governorLoaded);
  EXPECT_FALSE(f.cmdWriteAll.enabled);
  reply = Reply::Answer;
  takeStarted();
  cmdWriteAll_Click(f);
  serveUntilIdle();
  EXPECT_TRUE(takeStarted().empty());
  EXPECT_FALSE(f.writeVerifyPending);
  EXPECT_EQ(messages, QStringList{QString::fromLatin1(kNoGovernorLoadedMessage)});
  ExpectEnded(WriteAllEnd::NothingLoaded);
}

TEST_F(WriteAll, UnansweredCheckWritesNothingAndUnlocks) {
  ReadCurrentGovernor();
  reply = Reply::Silent;
  cmdWriteAll_Click(f);
  serveUntilIdle();
  EXPECT_TRUE(Writes().empty());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("nothing was written"));
  ExpectUnlocked();
  ExpectEnded(WriteAllEnd::CheckUnanswered);

  reply = Reply::Answer;  // the governor is back
  messages.clear();
  SetParamValueText(f, 2, "3333");
  cmdWriteAll_Click(f);
  serveUntilIdle();
  EXPECT_EQ(governor.get(40003), 3333);
  EXPECT_TRUE(messages.isEmpty());
  ExpectEnded(WriteAllEnd::Written);
}

}  // namespace
