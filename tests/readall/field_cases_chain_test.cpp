// What the technician sees in the field cases, through the real chain (window offscreen, link
// controls, torvex, brennix, pseudo-terminal, simulator): governors that refuse some registers,
// the commands offered before and after a governor is loaded, the function code box, stale
// status values and the end of Write All.
#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenuBar>
#include <algorithm>
#include <map>

#include "tool/link/link_requests.h"
#include "tool/model/monitoring.h"
#include "tool/model/read_all.h"
#include "tool/model/startup.h"
#include "tool/model/status_view.h"
#include "tool/model/write_all.h"
#include "tool_chain_fixture.h"

namespace {

// The menu items and buttons that need an identified governor with its configuration loaded.
const char* const kGovernorCommands[] = {
    "mnuFileOpen",     "mnuFileCompare", "mnuFileSave",         "mnuFileConvert",      "mnuFilePrint",
    "mnuViewRecorder", "cmdWriteAll",    "Command1",            "btnViewChartToggle0", "btnViewChartToggle1",
    "cmdStartStopMonitoring"};

class FieldCases : public ToolChainTest {
 protected:
  // Every named menu item and button of the window with its enabled state as shown.
  std::map<QString, bool> shownCommands() {
    std::map<QString, bool> shown;
    for (QAction* action : app().window().findChildren<QAction*>()) {
      if (action->objectName().startsWith(QLatin1String("mnu"))) shown[action->objectName()] = action->isEnabled();
    }
    for (QAbstractButton* button : app().window().findChildren<QAbstractButton*>()) {
      if (!button->objectName().isEmpty() && !button->objectName().startsWith(QLatin1String("opt_")) &&
          !button->objectName().startsWith(QLatin1String("Check"))) {
        shown[button->objectName()] = button->isEnabled();
      }
    }
    return shown;
  }

  // Every governor command shows `governorCommands`; every other command is enabled.
  void expectCommands(bool governorCommands, const char* when) {
    QCoreApplication::processEvents();
    const std::map<QString, bool> shown = shownCommands();
    ASSERT_GT(shown.size(), 20u) << when;
    for (const char* name : kGovernorCommands) {
      const auto at = shown.find(QString::fromLatin1(name));
      ASSERT_NE(at, shown.end()) << name;
      EXPECT_EQ(at->second, governorCommands) << when << ": " << name;
    }
    for (const auto& [name, enabled] : shown) {
      if (std::find_if(std::begin(kGovernorCommands), std::end(kGovernorCommands),
                       [&](const char* g) { return name == QLatin1String(g); }) != std::end(kGovernorCommands)) {
        continue;
      }
      EXPECT_TRUE(enabled) << when << ": " << name.toStdString();
    }
  }

  int presentParameters() {
    int n = 0;
    for (int p = 0; p < f().paramCount; ++p) n += f().paramPresent[static_cast<size_t>(p)] ? 1 : 0;
    return n;
  }
};

// A governor of 18 setup parameters answers the signature read at 40021 with exception 2 (those
// registers do not exist on it): it is no legacy model, and the identification block follows.
TEST_F(FieldCases, GovernorRefusingTheLegacySignatureIsIdentifiedByItsBlock) {
  startGovernor("basic");
  simCommand("set 40904 18");
  simCommand("refuse 40019 6");
  startApp();
  ASSERT_TRUE(waitForReadEnd());
  EXPECT_EQ(f().exchange.readAll.phase, ReadAllPhase::Finished) << f().statusBarText.toStdString();
  EXPECT_EQ(f().exchange.readAll.blocksFailed, 0);
  EXPECT_EQ(f().txtrd_model_num, "5200");
  EXPECT_EQ(f().paramCount, 18);
  EXPECT_EQ(f().Label1.caption, "TLV-5200 Parameter Setup");
  EXPECT_EQ(cell(17, ParamColumn::Value), QString::number(simRegisters(40018, 1)[0]));
  EXPECT_EQ(f().txtFunctionCode.text, "5");
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  expectCommands(true, "identified");
}

// A device that answers 40021 but refuses 40901 is not taken for a governor: the chain gives up
// after a few tries, the status bar shows the refusal, never "OK 0", and the window says so.
TEST_F(FieldCases, DeviceRefusingTheIdentificationBlockEndsPlainlyWithoutAGovernor) {
  startGovernor("basic");
  simCommand("refuse 40901 5");
  startApp();
  ASSERT_TRUE(waitForReadEnd());
  EXPECT_EQ(f().exchange.readAll.phase, ReadAllPhase::Failed);
  EXPECT_EQ(f().statusBarText, "Slave Device Exception Response 2");
  EXPECT_EQ(f().Label1.caption, "No governor identified on COM1");
  EXPECT_TRUE(f().txtrd_model_num.isEmpty());
  expectCommands(false, "not identified");

  // Nothing more is sent on its own: the chain stays ended.
  const QString status = f().statusBarText;
  EXPECT_FALSE(waitFor([&] { return f().RequestState != 0 || !f().transmitRing.Empty(); }, 3000));
  EXPECT_EQ(f().statusBarText, status);

  // The same device, with the block back, is a governor again on the next Read All.
  simCommand("model basic");
  ASSERT_TRUE(readAll());
  EXPECT_EQ(f().exchange.readAll.phase, ReadAllPhase::Finished);
  EXPECT_EQ(f().Label1.caption, "TLV-5200 Parameter Setup");
  expectCommands(true, "identified after all");
}

TEST_F(FieldCases, CommandsAreOfferedOnlyWhileAGovernorIsLoaded) {
  startGovernor("current");
  // The remembered port has no governor: the link cannot open it.
  QFile port(QStringLiteral("CommPort.txt"));
  ASSERT_TRUE(port.open(QIODevice::WriteOnly));
  port.write("2\r\n");
  port.close();
  startApp();
  expectCommands(false, "start-up");
  ASSERT_TRUE(waitForReadEnd());
  EXPECT_EQ(f().exchange.readAll.phase, ReadAllPhase::Failed);
  EXPECT_EQ(f().Label1.caption, "No governor identified on COM2");
  expectCommands(false, "no governor");
  // Write All cannot be started behind the disabled button either.
  cmdWriteAll_Click(f());
  EXPECT_EQ(f().exchange.writeAll.end, WriteAllEnd::NothingLoaded);
  EXPECT_EQ(messages.back(), QString::fromLatin1(kNoGovernorLoadedMessage));
  EXPECT_FALSE(f().writeVerifyPending);

  mnuPortCom1_Click(f());
  ASSERT_TRUE(readAll());
  EXPECT_EQ(f().exchange.readAll.phase, ReadAllPhase::Finished);
  expectCommands(true, "after Read All");

  // A governor the configuration database does not know: shown, but nothing is offered.
  simCommand("set 40902 24");
  messages.clear();
  ASSERT_TRUE(readAll());
  ASSERT_FALSE(messages.isEmpty());
  EXPECT_TRUE(messages[0].contains("Not Found")) << messages[0].toStdString();
  EXPECT_EQ(f().txtrd_version_num, "24");
  expectCommands(false, "unknown governor");

  simCommand("set 40902 23");
  ASSERT_TRUE(readAll());
  expectCommands(true, "known again");
}

// Read All forgets the function code of the governor before: a legacy model, which has no
// function code read, shows none.
TEST_F(FieldCases, FunctionCodeBoxFollowsTheGovernorNowConnected) {
  startTool("basic");
  EXPECT_EQ(f().txtFunctionCode.text, "5");
  simCommand("model 7710");
  ASSERT_TRUE(readAll());
  EXPECT_EQ(f().txtrd_model_num, "7710");
  EXPECT_EQ(f().txtFunctionCode.text, "");
  simCommand("model current");
  ASSERT_TRUE(readAll());
  EXPECT_EQ(f().txtFunctionCode.text, QString::number(simRegisters(40701, 1)[0]));
}

// Status values are greyed as stale once a poll has failed and live again with the next answer.
TEST_F(FieldCases, StatusValuesAreMarkedStaleWhileTheGovernorIsAway) {
  startTool("current");
  ShowLiveStatus(f());
  ASSERT_TRUE(waitFor([&] { return !f().MSFlexGrid2.TextMatrix(1, 1).isEmpty(); }, kReadAllTimeoutMs));
  EXPECT_FALSE(StatusValuesStale(f()));

  simCommand("fault badcrc");
  ASSERT_TRUE(waitFor([&] { return StatusValuesStale(f()); }, kReadAllTimeoutMs));
  EXPECT_TRUE(f().statusBarText.startsWith("CRC Error in Slave Response")) << f().statusBarText.toStdString();
  EXPECT_EQ(f().MSFlexGrid2.CellForeColor(1, 1), kStaleStatusColor);
  EXPECT_FALSE(f().MSFlexGrid2.TextMatrix(1, 1).isEmpty());

  simCommand("fault none");
  ASSERT_TRUE(waitFor([&] { return !StatusValuesStale(f()); }, kReadAllTimeoutMs));
  EXPECT_EQ(f().MSFlexGrid2.CellForeColor(1, 1), kLiveStatusColor);
}

TEST_F(FieldCases, WriteAllThatEndsWellSaysSoOnTheStatusBar) {
  startTool("basic");
  const int present = presentParameters();
  ASSERT_TRUE(writeAll());
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  EXPECT_EQ(f().exchange.writeAll.end, WriteAllEnd::Written);
  EXPECT_EQ(f().statusBarText, QStringLiteral("Write All: %1 parameters written").arg(present));
  expectCommands(true, "after Write All");
}

}  // namespace
