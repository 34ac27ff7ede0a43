// Editing on the window, offscreen, over the whole chain to the governor simulator: typed keys
// in the table's and the tuning view's edit boxes, values above the maximum clipped to it, the
// written value in the simulator's register, and the tuning view mirroring the table.
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "sim_window.h"
#include "tool/model/param_cells.h"
#include "tool/values/value_text.h"

namespace {

using linktest::waitUntil;
using simwin::kLinkTimeoutMs;
using simwin::SimWindow;

class WindowEditTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(w.start(error)) << error;
    f().frmTuning.visible = true;  // the tuning view stands beside the table
    f().markChanged();
    QCoreApplication::processEvents();
  }

  Form1Model& f() { return w.model(); }

  template <typename T>
  T* widget(const char* name) {
    return w.app().window().findChild<T*>(QString::fromLatin1(name));
  }

  // Double-clicks a cell and waits for the edit box `boxName` to open over it with the focus.
  QLineEdit* OpenEditor(const char* gridName, int row, int col, const char* boxName,
                        bool waitForReadBack = true) {
    auto* grid = widget<QTableView>(gridName);
    auto* box = widget<QLineEdit>(boxName);
    if (grid == nullptr || box == nullptr) return nullptr;
    const QRect cell = grid->visualRect(grid->model()->index(row, col));
    // A double click as the window system delivers it: press, release, double click, release.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell.center());
    const bool opened = waitUntil([box] { return box->isVisible() && box->hasFocus(); }, kLinkTimeoutMs);
    // The click before the double click reads the parameter back; its answer comes first.
    if (opened && waitForReadBack && !w.waitForIdleLink()) return nullptr;
    return opened ? box : nullptr;
  }

  // Presses and releases a key in the box and lets the window show the outcome.
  static void Key(QLineEdit* box, Qt::Key key) {
    QTest::keyClick(box, key);
    QCoreApplication::processEvents();
  }

  QString Value(int p) {
    GetParamValueText(f(), p);
    return f().currentValueText;
  }

  int SimRegister(int reg) {
    const std::vector<int> values = w.simRegisters(reg, 1);
    return values.empty() ? -1 : values[0];
  }

  SimWindow w;
};

// Parameter 2 (index 1) of the simulated governor: rated speed, limits 100 .. 11000.
TEST_F(WindowEditTest, TableValueAboveTheMaximumIsClippedAndWritten) {
  const GridCell at = ParamCell(1, ParamColumn::Value);
  QLineEdit* box = OpenEditor("MSFlexGrid1", at.row, at.col, "txt_edit");
  ASSERT_NE(box, nullptr);
  QTest::keyClicks(box, QStringLiteral("9x-9.999"));  // only digits get through
  EXPECT_EQ(box->text(), QStringLiteral("99999"));
  Key(box, Qt::Key_Return);
  EXPECT_EQ(box->text(), QStringLiteral("11000"));
  EXPECT_EQ(Value(1), QStringLiteral("11000"));
  EXPECT_TRUE(waitUntil([&] { return SimRegister(40002) == 11000; }, kLinkTimeoutMs));
  EXPECT_TRUE(w.waitForTableToMatchSim());
}

// The click's read-back is still queued when Enter is pressed: its answer must not replace the
// typed value before the write sends it.
TEST_F(WindowEditTest, EnterBeforeTheClicksReadBackStillSendsTheTypedValue) {
  const GridCell at = ParamCell(2, ParamColumn::Value);  // idle speed, limits 100 .. 11000
  QLineEdit* box = OpenEditor("MSFlexGrid1", at.row, at.col, "txt_edit", false);
  ASSERT_NE(box, nullptr);
  QTest::keyClicks(box, QStringLiteral("1234"));
  Key(box, Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] { return SimRegister(40003) == 1234; }, kLinkTimeoutMs));
  ASSERT_TRUE(w.waitForIdleLink());
  EXPECT_EQ(Value(2), QStringLiteral("1234"));
}

TEST_F(WindowEditTest, ArrowKeysStepTheTableAndLeavingReadsTheGovernorBack) {
  const GridCell at = ParamCell(3, ParamColumn::Value);  // gain, limits 1 .. 100
  const QString before = Value(3);
  QLineEdit* box = OpenEditor("MSFlexGrid1", at.row, at.col, "txt_edit");
  ASSERT_NE(box, nullptr);
  Key(box, Qt::Key_Up);
  const QString stepped = QString::number(before.toInt() + 1);
  EXPECT_EQ(Value(3), stepped);
  EXPECT_EQ(f().MSFlexGrid3.TextMatrix(1, 1), stepped) << "tuning row 1 mirrors parameter 4";
  widget<QTableView>("MSFlexGrid1")->setFocus();
  EXPECT_TRUE(waitUntil([box] { return !box->isVisible(); }, kLinkTimeoutMs));
  EXPECT_TRUE(waitUntil([&] { return Value(3) == before; }, kLinkTimeoutMs));
  EXPECT_EQ(SimRegister(40004), before.toInt()) << "arrow keys send nothing";
}

// Tuning row 1 mirrors parameter 4 (gain, limits 1 .. 100).
TEST_F(WindowEditTest, TuningValueAboveTheMaximumIsClippedWrittenAndMirrored) {
  QLineEdit* box = OpenEditor("MSFlexGrid3", 1, 1, "txt_edit_tuning");
  ASSERT_NE(box, nullptr);
  QTest::keyClicks(box, QStringLiteral("500"));
  Key(box, Qt::Key_Return);
  EXPECT_EQ(box->text(), QStringLiteral("100"));
  EXPECT_EQ(Value(3), QStringLiteral("100"));
  EXPECT_EQ(f().MSFlexGrid3.TextMatrix(1, 1), QStringLiteral("100"));
  EXPECT_TRUE(waitUntil([&] { return SimRegister(40004) == 100; }, kLinkTimeoutMs));
}

TEST_F(WindowEditTest, FunctionCodeIsReadAndWritten) {
  auto* box = widget<QLineEdit>("txtFunctionCode");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !box->text().isEmpty(); }, kLinkTimeoutMs));
  const int reg = SimRegister(40701);
  EXPECT_EQ(box->text(), QString::number(reg));
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, QStringLiteral("7"));
  Key(box, Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] { return SimRegister(40701) == 7; }, kLinkTimeoutMs));
}

TEST_F(WindowEditTest, EnterOnTheGridOnlyOpensTheEditor) {
  auto* grid = widget<QTableView>("MSFlexGrid1");
  ASSERT_TRUE(w.waitForIdleLink());
  grid->setFocus();
  grid->setCurrentIndex(grid->model()->index(2, 1));
  ASSERT_TRUE(w.waitForIdleLink());
  QTest::keyPress(grid, Qt::Key_Return);
  auto* box = widget<QLineEdit>("txt_edit");
  ASSERT_TRUE(waitUntil([box] { return box->isVisible() && box->hasFocus(); }, kLinkTimeoutMs));
  QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_TRUE(f().transmitRing.Empty()) << "the release of the key that opened the box wrote";
}

}  // namespace
