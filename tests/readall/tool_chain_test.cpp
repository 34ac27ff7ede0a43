// The tool's main job through the real chain: the tool's logic and window, the link controls,
// torvex, brennix, a pseudo-terminal and the governor simulator.
#include <QLabel>
#include <QTableView>
#include <QTextEdit>
#include <ostream>

#include "tool/link/link_requests.h"
#include "tool/model/monitoring.h"
#include "tool/model/param_cells.h"
#include "tool/model/read_all.h"
#include "tool/model/write_all.h"
#include "tool_chain_fixture.h"

namespace {

// The seven identification boxes as text, in the order ExpectIdentity compares them.
struct Identity {
  const char* model;
  const char* software;
  const char* hardware;
  const char* monitored;
  const char* setup;
  const char* menu;
  const char* config;
};

// Holds one simulator model, the identity the tool should show for it, whether it takes the legacy
// path, and the register its function code is read from. That register is 40701 for the current
// models and 40025 for the legacy ones.
struct GovernorCase {
  const char* simModel;
  Identity identity;
  bool legacy;
  int functionCodeRegister;
};

// Test names show the model, not the bytes of the case.
void PrintTo(const GovernorCase& c, std::ostream* out) { *out << c.simModel; }

// The basic model has software 12, so its hardware box shows 0. The two legacy models share every
// count and differ only in the model number.
const GovernorCase kGovernors[] = {
    {"current", {"8400", "23", "12", "17", "40", "30", "6"}, false, 40701},
    {"basic", {"5200", "12", "0", "12", "24", "18", "5"}, false, 40701},
    {"7710", {"7710", "0", "0", "8", "21", "19", "5"}, true, 40025},
    {"7630", {"7630", "0", "0", "8", "21", "19", "5"}, true, 40025},
};

// Built-in limits of parameters 2 and 21 of the legacy models (default, minimum, maximum).
struct LegacyLimits {
  const char* model;
  std::array<const char*, 3> param2;
  std::array<const char*, 3> param21;
};
// These are compared with the Default, Minimum and Maximum cells of parameters 2 and 21, which are
// indices 1 and 20.
const LegacyLimits kLegacyLimits[] = {
    {"7710", {"1000", "1000", "11000"}, {"11000", "1100", "11000"}},
    {"7630", {"25", "20", "300"}, {"300", "20", "300"}},
};

class ReadAllChain : public ToolChainTest, public testing::WithParamInterface<GovernorCase> {
 protected:
  void ExpectIdentity(const Identity& id) {
    EXPECT_EQ(f().txtrd_model_num, id.model);
    EXPECT_EQ(f().txtrd_version_num, id.software);
    EXPECT_EQ(f().txtrd_hardware_num, id.hardware);
    EXPECT_EQ(f().txtrd_monitored_parms, id.monitored);
    EXPECT_EQ(f().txtrd_setup_parms, id.setup);
    EXPECT_EQ(f().txtrd_menu_parms, id.menu);
    EXPECT_EQ(f().txtrd_config_parms, id.config);
  }
};

// Runs once per model: the start-up chain, then a pressed Read All, then every cell compared with
// the simulator's own registers.
TEST_P(ReadAllChain, FillsTheGridsCellByCellFromTheGovernorsRegisters) {
  const GovernorCase& c = GetParam();
  startTool(c.simModel);
  ASSERT_TRUE(readAll());
  ASSERT_EQ(f().exchange.readAll.phase, ReadAllPhase::Finished);
  EXPECT_EQ(f().exchange.readAll.blocksFailed, 0);
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  EXPECT_EQ(f().statusBarText, "OK 0");
  ExpectIdentity(c.identity);
  EXPECT_EQ(f().Label1.caption, QStringLiteral("TLV-%1 Parameter Setup").arg(c.identity.model));
  // A legacy Read All reads only the values; the function code comes from its own register when
  // it is asked for.
  if (c.legacy) {
    EXPECT_EQ(f().txtFunctionCode.text, "");
    // A legacy chain leaves the box empty, so the read of its function code is queued here by
    // hand.
    QueueTransmit(f(), 0, kReadFunctionCode);
  }
  // The expected text comes from the simulator's register. The box is then polled until it
  // matches, since the answer arrives through the link.
  const QString functionCode = QString::number(simRegisters(c.functionCodeRegister, 1)[0]);
  EXPECT_TRUE(waitFor([&] { return f().txtFunctionCode.text == functionCode; }, kReadAllTimeoutMs))
      << f().txtFunctionCode.text.toStdString();

  // The setup count as shown bounds the rows filled: 40 for current, 24 for basic and 21 for the
  // legacy models.
  const int count = QString(c.identity.setup).toInt();
  const std::vector<int16_t> values = simRegisters(40001, count);
  std::vector<int16_t> defaults, minimums, maximums;
  if (!c.legacy) {
    defaults = simRegisters(40301, count);
    minimums = simRegisters(40401, count);
    maximums = simRegisters(40501, count);
  }
  const bool offset = QString(c.simModel) == "7630";
  for (int p = 0; p < 40; ++p) {
    SCOPED_TRACE(p + 1);
    // Rows past the count stay empty in every column, the name included.
    if (p >= count) {
      for (ParamColumn col : {ParamColumn::Name, ParamColumn::Value, ParamColumn::Default, ParamColumn::Minimum,
                              ParamColumn::Maximum}) {
        EXPECT_EQ(cell(p, col), "");
      }
      continue;
    }
    const auto at = static_cast<size_t>(p);
    // A parameter counts as absent when its name cell holds a dash, as in "17 -", and the model's
    // paramPresent flag must agree.
    const bool present = !cell(p, ParamColumn::Name).contains('-');
    EXPECT_EQ(f().paramPresent[at], present);
    if (!present) {
      EXPECT_EQ(cell(p, ParamColumn::Value), "-");
      // Absent legacy parameters have only their value checked, since their limits come from the
      // built-in table.
      if (!c.legacy) {
        EXPECT_EQ(cell(p, ParamColumn::Default), "-");
        EXPECT_EQ(cell(p, ParamColumn::Maximum), "-");
      }
      continue;
    }
    // On the 7630, parameters 2 and 3 show 1000 below their register, so a register holding 1025
    // shows as 25.
    const int shown = offset && (p == 1 || p == 2) ? values[at] - 1000 : values[at];
    EXPECT_EQ(cell(p, ParamColumn::Value), QString::number(shown));
    if (!c.legacy) {
      EXPECT_EQ(cell(p, ParamColumn::Default), QString::number(defaults[at]));
      EXPECT_EQ(cell(p, ParamColumn::Minimum), QString::number(minimums[at]));
      EXPECT_EQ(cell(p, ParamColumn::Maximum), QString::number(maximums[at]));
    }
  }
  for (const LegacyLimits& limits : kLegacyLimits) {
    if (limits.model != QString(c.identity.model)) continue;
    for (int i = 0; i < 3; ++i) {
      // Default, Minimum and Maximum are taken as consecutive enum values, so i from 0 to 2 walks
      // those three columns in the order of the table.
      const auto col = static_cast<ParamColumn>(static_cast<int>(ParamColumn::Default) + i);
      EXPECT_EQ(cell(1, col), limits.param2[static_cast<size_t>(i)]);
      EXPECT_EQ(cell(20, col), limits.param21[static_cast<size_t>(i)]);
    }
  }

  // The window shows the model's texts.
  auto* grid = app().window().findChild<QTableView*>(QStringLiteral("MSFlexGrid1"));
  ASSERT_NE(grid, nullptr);
  // The shown table at row 4, column 1 must hold the same text as the model's value cell of
  // parameter index 3, so the window follows the model.
  EXPECT_EQ(grid->model()->data(grid->model()->index(4, 1)).toString(), cell(3, ParamColumn::Value));
  EXPECT_EQ(app().window().findChild<QLabel*>(QStringLiteral("StatusBar1"))->text(), "OK 0");
}

INSTANTIATE_TEST_SUITE_P(Governors, ReadAllChain, testing::ValuesIn(kGovernors),
                         [](const testing::TestParamInfo<GovernorCase>& governor) {
                           // Instances are named by model, such as model_current, rather than by
                           // the bytes of the case.
                           return std::string("model_") + governor.param.simModel;
                         });

class ToolChain : public ToolChainTest {};

TEST_F(ToolChain, StatusViewFollowsTheGovernorWithItsScalingAndUnits) {
  startTool("current");
  // The status view is opened and monitoring started, so polls from 40101 onward keep the second
  // grid up to date.
  Command1_Click(f());
  cmdStartStopMonitoring_Click(f());
  ASSERT_TRUE(f().frmParmView.visible);

  // Engine speed (raw rpm), fuel demand (per cent of 1000), supply voltage (x 51.2 / 1024).
  simCommand("set 40101 1500");
  simCommand("set 40104 250");
  simCommand("set 40107 480");
  // Row r of the second grid shows register 40100 + r: 1500 raw, 250 of 1000 as 25.0 %, and 480 x
  // 51.2 / 1024 as 24.0 V.
  ASSERT_TRUE(waitFor([&] { return f().MSFlexGrid2.TextMatrix(1, 1) == "1500 rpm"; }, kReadAllTimeoutMs))
      << f().MSFlexGrid2.TextMatrix(1, 1).toStdString();
  EXPECT_EQ(f().MSFlexGrid2.TextMatrix(4, 1), "25.0 %");
  EXPECT_EQ(f().MSFlexGrid2.TextMatrix(7, 1), "24.0 V");
  EXPECT_EQ(f().MSFlexGrid2.TextMatrix(1, 0), "Engine Speed");

  simCommand("set 40101 1820");
  simCommand("set 40107 500");
  ASSERT_TRUE(waitFor([&] { return f().MSFlexGrid2.TextMatrix(1, 1) == "1820 rpm"; }, kReadAllTimeoutMs));
  // 500 x 51.2 / 1024 gives 25.0 V.
  ASSERT_TRUE(waitFor([&] { return f().MSFlexGrid2.TextMatrix(7, 1) == "25.0 V"; }, kReadAllTimeoutMs));

  // Monitoring off: once the poll already queued has been served, the view keeps its values.
  cmdStartStopMonitoring_Click(f());
  ASSERT_TRUE(waitFor([&] { return f().transmitRing.Empty() && f().RequestState == 0; }, kReadAllTimeoutMs));
  simCommand("set 40101 900");
  // A wait that never succeeds only sleeps 1.5 s, time in which a poll, had one been sent, could
  // have changed the cell.
  waitFor([] { return false; }, 1500);
  EXPECT_EQ(f().MSFlexGrid2.TextMatrix(1, 1), "1820 rpm");
}

TEST_F(ToolChain, WriteAllSendsTheEditedValues) {
  startTool("current");
  // New values within each parameter's limits: some minimums, some maximums.
  for (int p : {0, 19, 39}) SetParamValueText(f(), p, cell(p, ParamColumn::Minimum));
  for (int p : {3, 20}) SetParamValueText(f(), p, cell(p, ParamColumn::Maximum));
  // The maximum of parameter 21 is read from 40521 before writing and compared afterwards with its
  // value register 40021.
  const int16_t maximum21 = simRegisters(40521, 1)[0];
  cmdStartStopMonitoring_Click(f());  // on before: off after

  ASSERT_TRUE(writeAll());
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  EXPECT_FALSE(f().barWriteAll.visible);
  EXPECT_TRUE(f().cmdWriteAll.visible);
  EXPECT_FALSE(f().autoReadOn);
  EXPECT_EQ(f().cmdStartStopMonitoring.caption, "START Monitoring");
  const std::vector<int16_t> regs = simRegisters(40001, 40);
  for (int p = 0; p < 40; ++p) {
    // Absent parameters are skipped, since their value cells hold a dash rather than a number.
    if (!f().paramPresent[static_cast<size_t>(p)]) continue;
    EXPECT_EQ(QString::number(regs[static_cast<size_t>(p)]), cell(p, ParamColumn::Value)) << p + 1;
  }
  EXPECT_EQ(regs[20], maximum21);
}

TEST_F(ToolChain, WriteAllNamesWhatTheGovernorRefusedAndSkipsCellsWithoutNumbers) {
  startTool("current");
  const std::vector<int16_t> before = simRegisters(40001, 40);
  const int16_t maximum4 = simRegisters(40504, 1)[0];
  // Parameter 4 is set one above its maximum from 40504, which the governor refuses with exception
  // 3. Parameter 6 gets text without a number, and parameter 10 gets a valid 65.
  SetParamValueText(f(), 3, QString::number(maximum4 + 1));  // above its maximum
  SetParamValueText(f(), 5, "fast");
  SetParamValueText(f(), 9, "65");

  ASSERT_TRUE(writeAll());
  // All the problems of one Write All are named in a single message, and parameter 10, which was
  // written, is not among them.
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("Parameter 4: Slave Device Exception Response 3")) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains("Parameter 6: the Value cell holds no number")) << messages[0].toStdString();
  EXPECT_FALSE(messages[0].contains("Parameter 10"));
  const std::vector<int16_t> after = simRegisters(40001, 40);
  EXPECT_EQ(after[3], before[3]);
  EXPECT_EQ(after[5], before[5]);
  EXPECT_EQ(after[9], 65);
  EXPECT_TRUE(f().cmdReadAll.enabled);
  EXPECT_TRUE(f().cmdWriteAll.enabled);
}

TEST_F(ToolChain, WriteAllIsRefusedWhenAnotherGovernorWasPluggedIn) {
  startTool("current");
  SetParamValueText(f(), 0, "150");
  // The simulator turns into the basic model between the start-up Read All and the Write All.
  simCommand("model basic");
  const std::vector<int16_t> before = simRegisters(40001, 24);

  ASSERT_TRUE(writeAll());
  ASSERT_FALSE(messages.isEmpty());
  // The Write All is refused, and the Read All that follows shows the basic model and leaves its
  // registers as they were.
  EXPECT_EQ(messages[0], kDifferentGovernorMessage);
  // The Read All that followed shows the other governor; nothing was written to it.
  ASSERT_TRUE(waitFor([&] { return f().exchange.readAll.phase == ReadAllPhase::Finished; }, kReadAllTimeoutMs));
  EXPECT_EQ(f().txtrd_model_num, "5200");
  EXPECT_EQ(simRegisters(40001, 24), before);
  EXPECT_EQ(cell(0, ParamColumn::Value), QString::number(before[0]));
  EXPECT_TRUE(f().cmdReadAll.enabled);
  EXPECT_TRUE(f().mnuPort.enabled);
  EXPECT_TRUE(f().cmdStartStopMonitoring.enabled);
}

TEST_F(ToolChain, GovernorUnpluggedDuringReadAllThenBack) {
  startTool("current");
  cmdReadAll_Click(f());
  // The fault is set only once the chain has reached its block reads, so the identity is already
  // loaded.
  ASSERT_TRUE(waitFor([&] { return f().exchange.readAll.phase == ReadAllPhase::ReadingBlocks; }, kReadAllTimeoutMs));
  simCommand("fault silent");
  ASSERT_TRUE(waitFor([&] { return f().exchange.readAll.phase == ReadAllPhase::Finished; }, kReadAllTimeoutMs));
  // Depending on when the fault lands, four or more of the remaining reads fail.
  EXPECT_GE(f().exchange.readAll.blocksFailed, 4);
  EXPECT_EQ(f().statusBarText, "Slave Device Timeout 263");
  EXPECT_TRUE(f().RichTextBox1.visible);
  EXPECT_TRUE(app().window().findChild<QTextEdit*>(QStringLiteral("RichTextBox1"))->isVisible());
  EXPECT_TRUE(f().cmdReadAll.enabled);
  EXPECT_TRUE(f().cmdWriteAll.enabled);

  // A Read All with the governor still away ends as well.
  ASSERT_TRUE(readAll());
  EXPECT_EQ(f().exchange.readAll.phase, ReadAllPhase::Failed);
  EXPECT_FALSE(f().cmdWriteAll.enabled);  // no governor loaded: nothing to write
  EXPECT_TRUE(f().cmdReadAll.enabled);

  simCommand("fault none");
  ASSERT_TRUE(readAll());
  EXPECT_EQ(f().exchange.readAll.phase, ReadAllPhase::Finished);
  EXPECT_EQ(f().exchange.readAll.blocksFailed, 0);
  EXPECT_EQ(cell(0, ParamColumn::Value), QString::number(simRegisters(40001, 1)[0]));
  EXPECT_EQ(f().statusBarText, "OK 0");
}

TEST_F(ToolChain, GovernorUnpluggedDuringWriteAllNamesTheParametersNotWritten) {
  startTool("basic");  // 23 writes
  for (int p = 0; p < 24; ++p) {
    if (f().paramPresent[static_cast<size_t>(p)]) SetParamValueText(f(), p, cell(p, ParamColumn::Minimum));
  }
  cmdWriteAll_Click(f());
  // The fault is set once the progress bar has reached 12 of 23, so about half the parameters are
  // written before it.
  ASSERT_TRUE(waitFor([&] { return f().barWriteAll.value >= 12; }, kWriteAllTimeoutMs));
  simCommand("fault silent");
  ASSERT_TRUE(waitFor([&] { return !f().writeAllActive; }, kWriteAllTimeoutMs));
  ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }, 5000));
  // Each parameter not written is named with the timeout text, so the count of that text gives the
  // number of failed writes.
  const int failed = static_cast<int>(messages[0].count("Slave Device Timeout 263"));
  EXPECT_GE(failed, 4);
  EXPECT_EQ(static_cast<int>(f().barWriteAll.max), 23);
  EXPECT_TRUE(f().RichTextBox1.visible);
  EXPECT_TRUE(f().cmdReadAll.enabled);
  EXPECT_TRUE(f().cmdWriteAll.visible);
  EXPECT_FALSE(f().barWriteAll.visible);

  // Back again: the next Write All gets everything there.
  simCommand("fault none");
  messages.clear();
  ASSERT_TRUE(writeAll());
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  const std::vector<int16_t> regs = simRegisters(40001, 24);
  for (int p = 0; p < 24; ++p) {
    if (f().paramPresent[static_cast<size_t>(p)]) {
      // The present parameters were set to their minimums, so each register must now equal its
      // Minimum cell.
      EXPECT_EQ(QString::number(regs[static_cast<size_t>(p)]), cell(p, ParamColumn::Minimum)) << p + 1;
    }
  }
}

}  // namespace
