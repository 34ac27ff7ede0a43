/*
 * Checks how link results become status-bar text and the communications-error help box, and how
 * the link's read, write and failure signals drive Form1Model. The table test pins LinkStatusFor
 * for every code range. The fixture attaches a FakeOstrel, captures message boxes and connects the
 * signals. After that, answerRead, WriteDone and fail act on RequestState, the per-code
 * readContinuation table, the Write All progress and the transmit ring, while show_status updates
 * the status text and the error and OK countdowns.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "fake_link.h"
#include "tool/link/link_client.h"
#include "tool/link/link_status.h"
#include "tool/model/form1_model.h"
#include "tool/model/identification.h"
#include "tool/model/link_status_view.h"
#include "tool/model/status_view.h"

namespace {

TEST(LinkStatusFor, TextsAndLinkErrors) {
  struct Case {
    int16_t code;
    const char* text;  // nullptr: nothing shown
    bool linkError;
  };
  // The ranges are: 1–254 and all negative codes are exceptions and not link errors. 255–299 read
  // as CRC errors except 263, 273 and 274. 300 and everything above 307 show nothing. Among
  // 301–307, only 301 and 305 are link errors.
  const Case cases[] = {
      {0, "OK", false},
      {1, "Slave Device Exception Response", false},
      {2, "Slave Device Exception Response", false},
      {254, "Slave Device Exception Response", false},
      {-1, "Slave Device Exception Response", false},
      {-32768, "Slave Device Exception Response", false},
      {255, "CRC Error in Slave Response", true},
      {262, "CRC Error in Slave Response", true},
      {263, "Slave Device Timeout", true},
      {264, "CRC Error in Slave Response", true},
      {272, "CRC Error in Slave Response", true},
      {273, "port lost (adapter unplugged?)", true},
      {274, "Reply does not answer the request", true},
      {275, "CRC Error in Slave Response", true},
      {299, "CRC Error in Slave Response", true},
      {300, nullptr, false},
      {301, "OCX Failure", true},
      {302, "Modbus Msg Overrun", false},
      {303, "Invalid Data Length", false},
      {304, "Invalid Point Address", false},
      {305, "Invalid Serial Port", true},
      {306, "Invalid Node Address", false},
      {307, "Invalid Data Index", false},
      {308, nullptr, false},
      {32767, nullptr, false},
  };
  for (const Case& c : cases) {
    const LinkStatus status = LinkStatusFor(c.code);
    EXPECT_EQ(status.shown, c.text != nullptr) << c.code;
    if (c.text) {
      EXPECT_EQ(status.text.toStdString(), c.text) << c.code;
    }
    EXPECT_EQ(status.linkError, c.linkError) << c.code;
  }
}

// result() stands in for a finished transaction: it sets the fake's result code and then runs
// show_status.
class LinkEvents : public testing::Test {
 protected:
  void SetUp() override {
    f.Ostrel1 = &link;
    f.messageBox = [this](const QString& text) { messages << text; };
    ConnectLinkEvents(f);
  }
  void result(int16_t code) {
    link.setResultCode(code);
    show_status(f);
  }

  Form1Model f;
  FakeOstrel link;
  QStringList messages;
};

TEST_F(LinkEvents, StatusBarShowsTextBlankCode) {
  result(0);
  // The status bar shows the text, a space, and the code.
  EXPECT_EQ(f.statusBarText, "OK 0");
  result(263);
  EXPECT_EQ(f.statusBarText, "Slave Device Timeout 263");
  result(2);
  EXPECT_EQ(f.statusBarText, "Slave Device Exception Response 2");
  result(300);  // not listed: nothing changes
  // A code that shows nothing leaves the earlier text in place.
  EXPECT_EQ(f.statusBarText, "Slave Device Exception Response 2");
}

TEST_F(LinkEvents, TheControlsOwnErrorWinsOverTheResult) {
  // A non-zero error code on the control replaces the transaction's own result code.
  link.setErrorCode(305);
  result(0);
  EXPECT_EQ(f.statusBarText, "Invalid Serial Port 305");
  link.setErrorCode(-2);  // greater than 0 as an unsigned value
  result(0);
  EXPECT_EQ(f.statusBarText, "Slave Device Exception Response -2");
}

// A pulled adapter is named by the link's port, and so is a port the server could not open, with
// the reason it gave; the next good transaction shows OK again.
TEST_F(LinkEvents, LostPortAndPortThatDoesNotOpenNameThePortAndWhy) {
  // The port number becomes a "COM3:" prefix on the lost-port text.
  link.setPort(3);
  result(273);
  EXPECT_EQ(f.statusBarText, "COM3: port lost (adapter unplugged?) 273");
  result(0);
  EXPECT_EQ(f.statusBarText, "OK 0");
  link.setErrorCode(305);
  link.setOpenFailure("port busy (held by brennix-poll, process 4321)");
  result(0);
  EXPECT_EQ(f.statusBarText, "cannot open COM3: port busy (held by brennix-poll, process 4321) 305");
  // Once the open failure is cleared, code 305 falls back to its plain table text.
  link.setOpenFailure({});
  result(0);
  EXPECT_EQ(f.statusBarText, "Invalid Serial Port 305");
}

// With the chart toggle hidden, ErrorCountdown starts at 4 and drops once per link error. At 0 the
// help box appears and OkCountdown is set to 4. Four OK results then hide the box and set
// ErrorCountdown back to 4.
TEST_F(LinkEvents, HelpBoxAfterFourLinkErrorsAndGoneAfterFourOks) {
  f.btnViewChartToggle[0].visible = false;
  for (int i = 0; i < 3; ++i) {
    result(263);
    EXPECT_FALSE(f.RichTextBox1.visible) << "error " << i + 1;
  }
  result(263);
  ASSERT_TRUE(f.RichTextBox1.visible);
  EXPECT_EQ(f.RichTextBox1.text, CommErrorHelpText());
  EXPECT_EQ(f.ErrorCountdown, 0);
  EXPECT_EQ(f.OkCountdown, 4);

  for (int i = 0; i < 3; ++i) {
    result(0);
    EXPECT_TRUE(f.RichTextBox1.visible) << "OK " << i + 1;
  }
  result(0);
  EXPECT_FALSE(f.RichTextBox1.visible);
  EXPECT_EQ(f.ErrorCountdown, 4);
  EXPECT_EQ(f.OkCountdown, 0);

  // Another four errors bring it back.
  for (int i = 0; i < 4; ++i) result(301);
  EXPECT_TRUE(f.RichTextBox1.visible);
}

TEST_F(LinkEvents, ExceptionsNeverBringTheHelpBox) {
  f.btnViewChartToggle[0].visible = true;
  // Code 2 is not a link error, so the countdown stays at 4 even with the chart toggle visible.
  for (int i = 0; i < 10; ++i) result(2);
  EXPECT_FALSE(f.RichTextBox1.visible);
  EXPECT_EQ(f.ErrorCountdown, 4);
}

TEST_F(LinkEvents, VisibleChartToggleShowsHelpAtTheFirstLinkError) {
  f.btnViewChartToggle[0].visible = true;
  // A visible chart toggle skips the countdown entirely.
  result(263);
  EXPECT_TRUE(f.RichTextBox1.visible);
}

TEST_F(LinkEvents, HelpTextAndItsHeading) {
  ShowCommErrorHelp(f);
  const QString text = f.RichTextBox1.text;
  // Split on CRLF, the text gives six lines: the tab-indented heading, an empty line, and four
  // tab-indented questions.
  EXPECT_EQ(text.split(QStringLiteral("\r\n")),
            (QStringList{"\tCommunications Error.", "", "\tIs the serial cable connected?",
                         "\tIs the serial cable wired correctly?",
                         "\tIs the correct COMM Port selected?", "\tIs the TLV powered?"}));
  // The emphasis covers the heading and the CR that follows it, but not the LF.
  EXPECT_EQ(text.mid(f.RichTextBox1.emphasisStart, f.RichTextBox1.emphasisLength),
            "Communications Error.\r");
}

TEST_F(LinkEvents, ReadDoneRunsTheContinuationOfTheOutstandingCode) {
  std::vector<int> ran;
  // Every code except 13 gets a recording continuation, so the order and count of the calls can be
  // checked; 13 is tested separately.
  for (int code = 0; code < Form1Model::kRequestCodes; ++code) {
    if (code != 13) f.readContinuation[static_cast<size_t>(code)] = [&ran, code] { ran.push_back(code); };
  }
  // Each read answer runs the continuation for the outstanding code exactly once and resets
  // RequestState to 0.
  for (int code : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
    f.RequestState = static_cast<int16_t>(code);
    link.answerRead();
    EXPECT_EQ(f.RequestState, 0) << code;
  }
  EXPECT_EQ(ran, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

  // A write's code, no code, and codes outside the table: nothing runs, the state stays.
  for (int code : {12, 1, 0, 14, -1}) {
    f.RequestState = static_cast<int16_t>(code);
    link.answerRead();
    EXPECT_EQ(f.RequestState, code);
  }
  EXPECT_EQ(ran.size(), 10u);
  EXPECT_EQ(f.statusBarText, "OK 0");
}

TEST_F(LinkEvents, FunctionCodeReadFillsItsBox) {
  // Code 13 has no continuation; its first read value is written as text into txtFunctionCode.
  f.RequestState = 13;
  link.setValues({42});
  link.answerRead();
  EXPECT_EQ(f.txtFunctionCode.text, "42");
  EXPECT_EQ(f.RequestState, 0);
}

TEST_F(LinkEvents, WriteDoneCountsWriteAllProgressAndUnlocksAtTheEnd) {
  f.governorLoaded = true;
  f.writeAllActive = true;
  // A Write All of three parameters, with the bar at 0 and visible and the other controls locked.
  f.barWriteAll = {0, 3, true};
  f.cmdWriteAll.visible = false;
  for (ControlState* c : {&f.cmdReadAll, &f.Command1, &f.mnuPort, &f.mnuView, &f.cmdStartStopMonitoring}) {
    c->enabled = false;
  }
  // The first two write answers clear RequestState but leave Write All running and the controls
  // locked.
  for (int i = 0; i < 2; ++i) {
    f.RequestState = 1;
    emit link.WriteDone();
    EXPECT_EQ(f.RequestState, 0);
    EXPECT_TRUE(f.writeAllActive);
    EXPECT_FALSE(f.cmdReadAll.enabled);
  }
  // The third answer ends Write All: it hides and resets the bar, brings the button back, unlocks
  // the controls and reports the count.
  emit link.WriteDone();
  EXPECT_FALSE(f.writeAllActive);
  EXPECT_FALSE(f.barWriteAll.visible);
  EXPECT_EQ(f.barWriteAll.value, 0);
  EXPECT_TRUE(f.cmdWriteAll.visible);
  EXPECT_TRUE(f.cmdWriteAll.enabled);
  for (ControlState* c : {&f.cmdReadAll, &f.Command1, &f.mnuPort, &f.mnuView, &f.cmdStartStopMonitoring}) {
    EXPECT_TRUE(c->enabled);
  }
  EXPECT_EQ(f.statusBarText, "Write All: 3 parameters written");
}

TEST_F(LinkEvents, SingleWriteOutsideWriteAllLeavesTheBar) {
  // A write made outside Write All leaves the bar's value alone.
  f.barWriteAll = {0, 18, false};
  f.RequestState = 1;
  emit link.WriteDone();
  EXPECT_EQ(f.barWriteAll.value, 0);
  EXPECT_EQ(f.RequestState, 0);
}

// A failed read of the identification block shows its own status and starts the chain again from
// the legacy signature, a bounded number of times; after that the read is left to the tick's
// time-out (nothing is queued).
TEST_F(LinkEvents, FailedIdentificationQueuesTheLegacyReadAgainAFewTimes) {
  // The loop runs kMaxIdentificationRestarts + 1 times, so the last pass exercises the case where
  // restarts have run out.
  for (int attempt = 0; attempt <= kMaxIdentificationRestarts; ++attempt) {
    SCOPED_TRACE(attempt);
    f.RequestState = 6;
    // This simulates sending the identification request and then queueing an unrelated request 3,
    // so the test can see whether a failure replaces the queue.
    f.transmitRing.ResetToIdentification();
    RingEntry entry;
    f.transmitRing.TakeNext(entry);
    f.transmitRing.Append({0, 3});
    f.statusBarText = "before";
    link.fail(2);
    // RequestState stays at 6 in both branches; only the ring contents differ.
    EXPECT_EQ(f.RequestState, 6);
    EXPECT_EQ(f.statusBarText, "Slave Device Exception Response 2");
    ASSERT_TRUE(f.transmitRing.TakeNext(entry));
    if (attempt < kMaxIdentificationRestarts) {
      EXPECT_TRUE(f.Timer1.isActive());
      EXPECT_EQ(entry.RequestCode, 7);
      EXPECT_TRUE(f.transmitRing.Empty());
    } else {
      EXPECT_EQ(entry.RequestCode, 3);  // the ring is left as it was
    }
  }
}

// Registers 40021..40024 refused with an exception: no legacy model, the identification block is
// read next. Any other failure of that read leaves the request to the time-out.
TEST_F(LinkEvents, RefusedLegacySignatureGoesOnWithTheIdentificationBlock) {
  // An exception reply to the legacy read counts as an answer: continuation 7 runs once and the
  // state is cleared.
  int legacyAnswers = 0;
  f.readContinuation[7] = [&] { ++legacyAnswers; };
  f.RequestState = 7;
  link.fail(2);
  EXPECT_EQ(legacyAnswers, 1);
  EXPECT_EQ(f.RequestState, 0);
  EXPECT_EQ(f.statusBarText, "Slave Device Exception Response 2");

  f.RequestState = 7;
  // A timeout is not a refusal, so the continuation does not run and state 7 waits for the
  // time-out.
  link.fail(263);
  EXPECT_EQ(legacyAnswers, 1);
  EXPECT_EQ(f.RequestState, 7);
}

TEST_F(LinkEvents, FailedStatusPollGreysTheValuesOnShow) {
  // A failed poll only marks the values stale; the text already in the grid is kept.
  f.MSFlexGrid2.setTextMatrix(1, 1, "1500 rpm");
  f.RequestState = 4;
  link.fail(264);
  EXPECT_TRUE(StatusValuesStale(f));
  EXPECT_EQ(f.MSFlexGrid2.TextMatrix(1, 1), "1500 rpm");
}

TEST_F(LinkEvents, OtherFailuresShowTheirStatusAndKeepTheState) {
  f.RequestState = 3;
  link.fail(263);
  EXPECT_EQ(f.RequestState, 3);
  EXPECT_EQ(f.statusBarText, "Slave Device Timeout 263");
}

}  // namespace
