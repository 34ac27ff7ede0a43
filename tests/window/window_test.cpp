// The tool's window with torvex and the governor simulator on COM1, offscreen, in a private
// runtime and a temporary current folder.
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <filesystem>

#include "tool/link/link_requests.h"
#include "tool/ui/help_window.h"
#include "tool/values/value_text.h"
#include "tool_chain.h"

namespace {

using linktest::waitUntil;

// Each test gets the governor simulator on COM1 and a COM2 that links to a missing device. The
// window is created but not started, so each test decides when start-up runs.
class WindowTest : public testing::Test, protected testsupport::ToolChain {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(startGovernor(error)) << error;
    // Switching to COM2 therefore leads to a port that cannot open.
    std::filesystem::create_symlink(env().root() + "/no-such-device", env().comDir() + "/COM2");
    createApp();
  }

  Form1Model& f() { return model(); }

  // Looks a widget up by object name. A missing one is recorded as a failure naming it, and null
  // is returned.
  template <typename T>
  T* widget(const char* name) {
    T* found = app().window().findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  QString statusText() { return widget<QLabel>("StatusBar1")->text(); }

  // Starts the tool and waits until the start-up identification and reads have ended.
  void startAndReadAll() {
    // The spy exists before start, so a readAllEnded emitted during start-up is not missed.
    QSignalSpy ended(&f(), &Form1Model::readAllEnded);
    app().start();
    ASSERT_TRUE(waitUntil([&] { return !ended.isEmpty(); }, kLinkTimeoutMs));
    QCoreApplication::processEvents();
  }

  // Reads one register from the simulator, or gives -1 when the simulator returns none.
  int simRegister(int reg) {
    const std::vector<int> values = env().sim().registers<int>(reg, 1);
    return values.empty() ? -1 : values[0];
  }

  QString cellText(const char* grid, int row, int col) {
    auto* view = widget<QTableView>(grid);
    return view->model()->index(row, col).data().toString();
  }

  static QString commPortFile() {
    QFile file(QStringLiteral("CommPort.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
  }
};

// Right after start, before the event loop runs, only the identification request is queued and
// CommPort.txt already holds "1\r\n". Once all reads end, the first value cell must equal register
// 40001.
TEST_F(WindowTest, StartUpIdentifiesTheGovernorAndFillsTheTable) {
  app().start();
  const TransmitRing& ring = f().transmitRing;
  ASSERT_EQ(ring.Pending(), 1) << "the identification request is queued";
  EXPECT_EQ(ring.At(ring.RingHead).RequestCode, kReadLegacyIdentification);
  EXPECT_EQ(commPortFile(), QStringLiteral("1\r\n"));

  QSignalSpy ended(&f(), &Form1Model::readAllEnded);
  ASSERT_TRUE(waitUntil([&] { return !ended.isEmpty(); }, kLinkTimeoutMs));
  QCoreApplication::processEvents();
  EXPECT_EQ(statusText(), QStringLiteral("OK 0"));
  EXPECT_TRUE(widget<QAction>("mnuPortCom1")->isChecked());
  EXPECT_EQ(widget<QLabel>("Label1")->text(),
            QStringLiteral("TLV-%1 Parameter Setup").arg(f().txtrd_model_num));
  EXPECT_FALSE(cellText("MSFlexGrid1", 1, 0).isEmpty()) << "names from the database";
  const GridCell first = ParamCell(0, ParamColumn::Value);
  EXPECT_EQ(cellText("MSFlexGrid1", first.row, first.col), QString::number(simRegister(40001)));
  EXPECT_TRUE(widget<QPushButton>("cmdWriteAll")->isEnabled());
  EXPECT_FALSE(widget<QTextEdit>("RichTextBox1")->isVisible());
  EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
}

// A silent simulator makes monitoring time out until the help box opens. Its heading is bold at
// position 2 and its body is not. Clearing the fault lets OK results close the box again.
TEST_F(WindowTest, RepeatedLinkErrorsOpenTheCommunicationsHelpAndOkResultsCloseIt) {
  startAndReadAll();
  env().simCommand("fault silent");
  widget<QPushButton>("cmdStartStopMonitoring")->click();
  auto* help = widget<QTextEdit>("RichTextBox1");
  ASSERT_TRUE(waitUntil([&] { return help->isVisible(); }, kLinkTimeoutMs));
  EXPECT_EQ(statusText(), QStringLiteral("Slave Device Timeout 263"));
  EXPECT_TRUE(help->toPlainText().startsWith(QStringLiteral("\tCommunications Error.\n")));
  QTextCursor heading(help->document());
  heading.setPosition(2);
  EXPECT_TRUE(heading.charFormat().font().bold());
  heading.setPosition(static_cast<int>(help->toPlainText().indexOf(QStringLiteral("serial"))) + 1);
  EXPECT_FALSE(heading.charFormat().font().bold());

  env().simCommand("fault none");
  ASSERT_TRUE(waitUntil([&] { return !help->isVisible(); }, kLinkTimeoutMs));
  EXPECT_EQ(statusText(), QStringLiteral("OK 0"));
}

// The menu rewrites CommPort.txt immediately, and a fresh app instance starts on the port stored
// there.
TEST_F(WindowTest, PortMenuRewritesTheRememberedPort) {
  app().start();
  widget<QAction>("mnuPortCom2")->trigger();
  EXPECT_EQ(commPortFile(), QStringLiteral("2\r\n"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(widget<QAction>("mnuPortCom2")->isChecked());
  EXPECT_FALSE(widget<QAction>("mnuPortCom1")->isChecked());

  closeApp();
  createApp();
  app().start();
  QCoreApplication::processEvents();
  EXPECT_TRUE(widget<QAction>("mnuPortCom2")->isChecked()) << "the next start takes COM2";
}

// Pixels are twips divided by 15: 2100 gives 140, 810 gives 54 and 200 gives 13 (13.3 truncated).
// The status layout hides columns 3, 4, 9 and 10, which are the minimum and maximum of both
// blocks, and places the status frame right of the setup frame.
TEST_F(WindowTest, GridsAreLaidOutInPixelsOfTheirTwipsAndSwitchToTheStatusLayout) {
  startAndReadAll();
  auto* table = widget<QTableView>("MSFlexGrid1");
  EXPECT_EQ(table->columnWidth(0), 140);  // 2100 twips
  EXPECT_EQ(table->columnWidth(1), 54);   // 810 twips
  EXPECT_EQ(table->columnWidth(5), 13);   // 200 twips
  EXPECT_EQ(table->rowHeight(1), f().MSFlexGrid1.RowHeight(1) / 15);
  EXPECT_EQ(table->model()->index(0, 2).data().toString(), QStringLiteral("Default"));
  auto* statusFrame = widget<QGroupBox>("frmParmView");
  EXPECT_FALSE(statusFrame->isVisible());

  auto* toggle = widget<QPushButton>("Command1");
  EXPECT_EQ(toggle->text(), QStringLiteral("View Status"));
  toggle->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(toggle->text(), QStringLiteral("View Min/Max"));
  for (int col : {3, 4, 9, 10}) EXPECT_TRUE(table->isColumnHidden(col)) << col;
  EXPECT_FALSE(table->isColumnHidden(2));
  EXPECT_TRUE(statusFrame->isVisible());
  EXPECT_GT(statusFrame->x(), widget<QGroupBox>("frmParmSetup")->geometry().right());
}

// Parameter 3 is at row 4, column 1, and its minimum two columns to the right is typed as the new
// value. Writing it must reach register 40004 in the simulator.
TEST_F(WindowTest, ValueTypedIntoTheTableEditorIsWrittenToTheGovernor) {
  startAndReadAll();
  auto* table = widget<QTableView>("MSFlexGrid1");
  const GridCell cell = ParamCell(3, ParamColumn::Value);
  const QString minimum = cellText("MSFlexGrid1", cell.row, cell.col + 2);
  ASSERT_FALSE(minimum.isEmpty());
  const QRect place = table->visualRect(table->model()->index(cell.row, cell.col));
  // A click reads the value back; the edit starts once that answer is in.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, place.center());
  // Waiting for an empty ring and RequestState 0 means the read-back answer is in, so the
  // double-click opens the editor.
  ASSERT_TRUE(waitUntil([&] { return f().transmitRing.Empty() && f().RequestState == 0; },
                        kLinkTimeoutMs));
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, place.center());
  QCoreApplication::processEvents();
  auto* box = widget<QLineEdit>("txt_edit");
  ASSERT_TRUE(box->isVisible());
  // The editor is placed over the cell, at the table's top-left plus the cell's rectangle.
  EXPECT_EQ(box->geometry().topLeft(), table->geometry().topLeft() + place.topLeft());

  QTest::keyClicks(box, QStringLiteral("a-") + minimum);  // only digits pass
  EXPECT_EQ(box->text(), minimum);
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return simRegister(40004) == minimum.toInt(); }, kLinkTimeoutMs));
}

// Toggle 0 shows the recorder, tuning and save frames without overlap, hides the table and starts
// chart polling. Toggle 1 switches back.
TEST_F(WindowTest, ChartButtonsSwitchBetweenTheRecorderAndTheTable) {
  startAndReadAll();
  auto* table = widget<QGroupBox>("frmParmSetup");
  auto* chart = widget<QGroupBox>("frmChartRecorder");
  widget<QPushButton>("btnViewChartToggle0")->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(chart->isVisible());
  EXPECT_TRUE(widget<QGroupBox>("frmTuning")->isVisible());
  EXPECT_TRUE(widget<QGroupBox>("frmSaveData")->isVisible());
  EXPECT_FALSE(table->isVisible());
  EXPECT_TRUE(widget<QAction>("mnuViewRecorder")->isChecked());
  EXPECT_TRUE(chart->geometry().intersected(widget<QGroupBox>("frmTuning")->geometry()).isEmpty());
  ASSERT_TRUE(waitUntil([&] { return f().RequestState == kReadChartBlock; }, kLinkTimeoutMs))
      << "the chart is polled";

  widget<QPushButton>("btnViewChartToggle1")->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(table->isVisible());
  EXPECT_FALSE(chart->isVisible());
  EXPECT_TRUE(widget<QAction>("mnuViewParameters")->isChecked());
}

// Governor help needs an identified model and reports that it is missing. The tool's help opens a
// HelpWindow with no message.
TEST_F(WindowTest, HelpMenuOpensTheToolsHelpAndGovernorHelpNeedsAGovernor) {
  app().start();
  widget<QAction>("mnuHelpGovernor")->trigger();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], QStringLiteral("Governor Model Not Yet Identified"));
  widget<QAction>("mnuHelpKelmora")->trigger();
  EXPECT_EQ(messages.size(), 1) << messages.back().toStdString();
  auto* help = app().window().findChild<HelpWindow*>();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
}

}  // namespace
