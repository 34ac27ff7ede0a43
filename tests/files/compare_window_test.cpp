// File > Compare with File... in the window against the governor simulator: the dialog shows the
// file beside the values read from the governor, highlights what differs, and neither the table
// nor the governor changes.
#include <QAction>
#include <QFile>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "sim_window.h"
#include "tool/app/compare_dialog.h"
#include "tool/files/file_messages.h"
#include "tool/files/setup_file.h"
#include "tool/model/read_all.h"

namespace {

using simwin::SimWindow;

FileDialogs Choosing(const QString& path) {
  return {[path](const QString&) { return path; }, [](const QString&, const QString&) { return QString(); }};
}

TEST(CompareWithFile, ShowsTheFileBesideTheGovernorAndChangesNothing) {
  SimWindow w;
  std::string error;
  ASSERT_TRUE(w.start(error)) << error;
  Form1Model& f = w.model();
  auto* item = w.app().window().findChild<QAction*>(QStringLiteral("mnuFileCompare"));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  const QString file = QString::fromStdString(w.folder()) + QStringLiteral("/governor.txt");
  ASSERT_EQ(SaveSetupFile(f, file), QString());

  // Parameters 1 and 5 change on the governor and are read into the table.
  const std::vector<int> saved = w.simRegisters(40001, f.paramCount);
  ASSERT_EQ(w.env().simCommand("set 40001 " + std::to_string(saved[0] + 1)), "ok");
  ASSERT_EQ(w.env().simCommand("set 40005 " + std::to_string(saved[4] + 2)), "ok");
  cmdReadAll_Click(f);
  ASSERT_TRUE(w.waitForTableToMatchSim());
  ASSERT_TRUE(w.waitForIdleLink());
  const QStringList cells = w.valueCells();
  const std::vector<int> registers = w.simRegisters(40001, f.paramCount);

  mnuFileCompare_Click(f, Choosing(file), &w.app().window());
  auto* dialog = w.app().window().findChild<CompareDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  QTableWidget* table = dialog->table();
  int present = 0;
  for (int p = 0; p < f.paramCount; ++p) present += f.paramPresent[static_cast<size_t>(p)] ? 1 : 0;
  ASSERT_EQ(table->rowCount(), present);
  std::vector<int> highlighted;
  for (int r = 0; r < table->rowCount(); ++r) {
    const bool marked = table->item(r, 0)->background().color() == CompareDialog::kDiffersColor;
    if (marked) highlighted.push_back(table->item(r, 0)->text().toInt());
  }
  EXPECT_EQ(highlighted, (std::vector<int>{1, 5}));
  EXPECT_EQ(table->item(0, 3)->text(), QString::number(saved[0] + 1));
  EXPECT_EQ(table->item(0, 4)->text(), QString::number(saved[0]));

  EXPECT_EQ(w.valueCells(), cells);
  EXPECT_TRUE(w.waitForIdleLink());
  EXPECT_EQ(w.simRegisters(40001, f.paramCount), registers) << "comparing sends nothing";
  EXPECT_TRUE(w.messages.empty());
  dialog->close();

  // A file that Open refuses gets Open's message and no comparison.
  const QString other = QString::fromStdString(w.folder()) + QStringLiteral("/other.txt");
  QFile bytes(other);
  ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
  bytes.write("9999\r\n0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n");
  bytes.close();
  mnuFileCompare_Click(f, Choosing(other), &w.app().window());
  EXPECT_EQ(w.messages, QStringList{QString::fromLatin1(kDifferentProduct)});
  EXPECT_EQ(w.valueCells(), cells);
}

}  // namespace
