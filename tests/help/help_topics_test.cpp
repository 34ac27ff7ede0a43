// The Help menu and Ctrl+F1 over the built help files: file names from the identification, the
// pages they open, and the messages when a file or page is missing.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "help_test_support.h"
#include "tool/ui/help_topics.h"

namespace helptest {
namespace {

// The model is padded to four digits, the hardware to three and the software to two. For example,
// 520/0/12 gives 0520, 000 and 12, which is TLV-052000012. A hardware value of x is not numeric
// and stays unpadded.
TEST(GovernorHelpFile, PadsModelHardwareAndSoftware) {
  struct Case {
    const char* model;
    const char* hardware;
    const char* software;
    const char* file;
  };
  const Case cases[] = {
      {"7630", "0", "31", "TLV-763000031.chm"}, {"7630", "0", "5", "TLV-763000005.chm"},
      {"8400", "12", "23", "TLV-840001223.chm"}, {"520", "0", "12", "TLV-052000012.chm"},
      {"7710", "x", "0", "TLV-7710x00.chm"},
  };
  Form1Model f;
  f.appDir = "/opt/kelmora";
  for (const Case& c : cases) {
    f.txtrd_model_num = c.model;
    f.txtrd_hardware_num = c.hardware;
    f.txtrd_version_num = c.software;
    EXPECT_EQ(GovernorHelpFile(f), QString("/opt/kelmora/") + c.file);
  }
  EXPECT_EQ(ToolHelpFile(f), "/opt/kelmora/KELMORA_HELP.chm");
}

TEST_F(HelpFixture, GovernorHelpOpensTheGovernorsFileAtItsPages) {
  // Both menus use the file named from the identification, so 7630/0/0 gives TLV-763000000.chm.
  // The governor menu opens its contents page and the definitions menu opens its Parameters page.
  identify("7630", "0", "0");
  mnuHelpGovernor_Click(f);
  mnuHelpDefinitions_Click(f);
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].file, BuiltHelp("TLV-763000000.chm"));
  EXPECT_EQ(shown[0].page, "html\\GovernorHelpContents.htm");
  EXPECT_EQ(shown[1].file, BuiltHelp("TLV-763000000.chm"));
  EXPECT_EQ(shown[1].page, "html\\Parameters.htm");
}

TEST_F(HelpFixture, GovernorHelpBeforeIdentificationGivesTheMessage) {
  mnuHelpGovernor_Click(f);
  mnuHelpDefinitions_Click(f);
  // With no identification, each menu gives its own message and nothing opens.
  EXPECT_EQ(messages, QStringList(2, "Governor Model Not Yet Identified"));
  EXPECT_TRUE(shown.empty());
}

TEST_F(HelpFixture, ToolHelpOpensWithoutAGovernor) {
  mnuHelpKelmora_Click(f);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].file, BuiltHelp("KELMORA_HELP.chm"));
  EXPECT_EQ(shown[0].page, "html\\KELMORA_HELP.htm");
}

TEST_F(HelpFixture, CtrlF1OnAValueCellOpensTheParameterDefinitions) {
  identify("8400", "12", "23");
  // Thirty parameters, so a cell for parameter 31 lies past this governor's list.
  f.paramCount = 30;
  struct Case {
    int key;
    int shift;
    int row;
    int col;
    bool opens;
  };
  const Case cases[] = {
      {112, 2, 1, 1, true},    // value of parameter 1
      {112, 2, 10, 7, true},   // value of parameter 30
      {112, 2, 1, 0, false},   // name cell
      {112, 2, 0, 1, false},   // header
      {112, 2, 11, 7, false},  // parameter 31: an empty row of this governor
      {112, 0, 1, 1, false},   // plain F1
      {112, 3, 1, 1, false},   // Ctrl+Shift+F1
      {113, 2, 1, 1, false},   // Ctrl+F2
  };
  for (const Case& c : cases) {
    shown.clear();
    // The return value and the recorded topic must agree: it is true exactly when one topic is
    // shown.
    EXPECT_EQ(MSFlexGrid1_HelpKeyUp(f, c.key, c.shift, c.row, c.col), c.opens) << c.row << "," << c.col;
    ASSERT_EQ(shown.size(), c.opens ? 1u : 0u) << c.row << "," << c.col;
    if (c.opens) {
      EXPECT_EQ(shown[0].file, BuiltHelp("TLV-840001223.chm"));
      EXPECT_EQ(shown[0].page, "html\\Parameters.htm");
    }
  }
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(HelpFixture, MissingHelpFileGivesAMessage) {
  // 9999/1/2 pads to TLV-999900102.chm, a file that was not built, so the message names that path.
  identify("9999", "1", "2");
  mnuHelpGovernor_Click(f);
  EXPECT_EQ(messages, QStringList{HelpFileMissingText(BuiltHelp("TLV-999900102.chm"))});
  EXPECT_TRUE(messages[0].contains("TLV-999900102.chm"));
  EXPECT_TRUE(shown.empty());
}

TEST_F(HelpFixture, PageMissingFromTheFileGivesAMessage) {
  QTemporaryDir dir;
  f.appDir = dir.path();
  // The tool's help copied under a governor's name loads but has no html\Parameters.htm, so the
  // page-missing message is given instead.
  ASSERT_TRUE(QFile::copy(BuiltHelp("KELMORA_HELP.chm"), dir.filePath("TLV-763000000.chm")));
  identify("7630", "0", "0");
  mnuHelpDefinitions_Click(f);
  EXPECT_EQ(messages, QStringList{HelpPageMissingText(dir.filePath("TLV-763000000.chm"), "html\\Parameters.htm")});
  EXPECT_TRUE(shown.empty());
}

TEST_F(HelpFixture, DamagedHelpFileGivesAMessage) {
  QTemporaryDir dir;
  f.appDir = dir.path();
  QFile cut(dir.filePath("KELMORA_HELP.chm"));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  QFile whole(BuiltHelp("KELMORA_HELP.chm"));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  // Only the first third of the file is kept: enough for the file to exist, not enough for it to
  // load.
  cut.write(whole.read(whole.size() / 3));
  cut.close();
  mnuHelpKelmora_Click(f);
  EXPECT_EQ(messages, QStringList{HelpFileDamagedText(dir.filePath("KELMORA_HELP.chm"))});
  EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace helptest
