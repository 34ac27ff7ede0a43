// Setup data files against the governor simulator through the whole chain: Read All, Save,
// other values on the governor, Open, Write All, and the governor holds the saved values again.
#include <QAbstractButton>
#include <gtest/gtest.h>

#include "sim_window.h"
#include "tool/files/setup_file.h"

namespace {

using linktest::waitUntil;
using simwin::kLinkTimeoutMs;
using simwin::SimWindow;

void Click(SimWindow& w, const char* button) {
  auto* widget = w.app().window().findChild<QAbstractButton*>(QString::fromLatin1(button));
  ASSERT_NE(widget, nullptr) << button;
  ASSERT_TRUE(widget->isEnabled()) << button;
  widget->click();
}

TEST(GovernorRoundTrip, OpenedFileWrittenBackRestoresTheGovernor) {
  SimWindow w;
  std::string error;
  ASSERT_TRUE(w.start(error)) << error;
  Form1Model& f = w.model();
  const int count = f.paramCount;
  const std::vector<int> saved = w.simRegisters(40001, count);
  const QStringList savedCells = w.valueCells();
  const QString file = QString::fromStdString(w.folder()) + QStringLiteral("/governor.txt");
  ASSERT_EQ(SaveSetupFile(f, file), QString());

  // Other values on the governor, each within its limits, and read into the table.
  const std::vector<int> minimums = w.simRegisters(40401, count);
  const std::vector<int> maximums = w.simRegisters(40501, count);
  ASSERT_EQ(minimums.size(), saved.size());
  int changed = 0;
  for (int p = 0; p < count; ++p) {
    if (!f.paramPresent[static_cast<size_t>(p)]) continue;
    const size_t i = static_cast<size_t>(p);
    const int other = saved[i] != minimums[i] ? minimums[i] : maximums[i];
    if (other == saved[i]) continue;
    ASSERT_EQ(w.env().simCommand("set " + std::to_string(40001 + p) + " " + std::to_string(other)),
              "ok");
    ++changed;
  }
  ASSERT_GT(changed, 10);
  Click(w, "cmdReadAll");
  ASSERT_TRUE(w.waitForTableToMatchSim());
  ASSERT_NE(w.valueCells(), savedCells);

  ASSERT_EQ(OpenSetupFile(f, file), QString());
  EXPECT_EQ(w.valueCells(), savedCells);
  EXPECT_NE(w.simRegisters(40001, count), saved) << "Open sends nothing to the governor";

  ASSERT_TRUE(w.waitForIdleLink());
  Click(w, "cmdWriteAll");
  EXPECT_TRUE(waitUntil([&] { return w.simRegisters(40001, count) == saved; }, kLinkTimeoutMs));
  EXPECT_TRUE(waitUntil([&] { return !f.writeAllActive && !f.barWriteAll.visible; }, kLinkTimeoutMs));
  EXPECT_TRUE(w.messages.empty()) << w.messages.front().toStdString();
}

}  // namespace
