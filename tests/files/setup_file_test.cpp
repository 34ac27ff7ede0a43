// Save and Open of setup data files over the fixture files in data/: the bytes written, the
// identification check, and every kind of broken file leaving the table as it was.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "test_governor.h"
#include "tool/files/file_commands.h"
#include "tool/files/file_messages.h"
#include "tool/files/setup_file.h"
#include "tool/model/form1_model.h"
#include "tool/model/param_cells.h"

namespace {

QString Fixture(const char* name) {
  return QStringLiteral(FILES_FIXTURE_DIR "/") + QString::fromLatin1(name);
}

// Reads column 1 of grid rows 1 through kTuningRows; IdentifyTestGovernor places tuning row t at
// grid row t + 1.
QStringList TuningValues(const Form1Model& f) {
  QStringList values;
  for (int t = 1; t <= Form1Model::kTuningRows; ++t) values.push_back(f.MSFlexGrid3.TextMatrix(t, 1));
  return values;
}

class SetupFileTest : public testing::Test {
 protected:
  // Message boxes are collected into messages instead of being shown, so tests can check the exact
  // text a user would see.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    testgov::IdentifyTestGovernor(f);
    f.messageBox = [this](const QString& text) { messages.push_back(text); };
  }

  // Puts other numbers into every present Value cell, so that an Open shows in the table.
  void ScrambleValues() {
    // Writes 500 + p, which differs from every ValueText (at most 230), so a later Open that
    // writes nothing, or only part, shows in the cells. The absent parameter keeps its "-".
    for (int p = 0; p < f.paramCount; ++p) {
      if (p != testgov::kAbsentParam) SetParamValueText(f, p, QString::number(500 + p));
    }
  }

  QString TempPath(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  QTemporaryDir dir;
  Form1Model f;
  std::vector<QString> messages;
};

// valid.txt holds this governor's table, so byte equality checks the identification lines, every
// value and each CRLF at once.
TEST_F(SetupFileTest, SaveWritesTheIdentificationAndEveryValueWithCrLf) {
  const QString path = TempPath("saved.txt");
  ASSERT_EQ(SaveSetupFile(f, path), QString());
  EXPECT_EQ(testgov::FileBytes(path), testgov::FileBytes(Fixture("valid.txt")));
}

// The old file is 4000 bytes of 'x'; byte equality with valid.txt shows that none of its tail
// survives the shorter save.
TEST_F(SetupFileTest, SaveReplacesALongerFileWhole) {
  const QString path = TempPath("saved.txt");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(4000, 'x'));
  }
  ASSERT_EQ(SaveSetupFile(f, path), QString());
  EXPECT_EQ(testgov::FileBytes(path), testgov::FileBytes(Fixture("valid.txt")));
}

TEST_F(SetupFileTest, SaveRefusesATableWithoutValues) {
  // Index 8 is parameter 9 in the message, which quotes the empty cell as "". The save stops
  // before a file exists at the path.
  SetParamValueText(f, 8, QString());
  const QString path = TempPath("saved.txt");
  EXPECT_EQ(SaveSetupFile(f, path),
            QStringLiteral("Error: parameter 9 shows no value to save (\"\"). Read the governor "
                           "first."));
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SetupFileTest, SaveWithoutALoadedGovernorWritesNothing) {
  const QString path = TempPath("kept.txt");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("kept\r\n");
  }
  // A model that was never identified, as at start-up.
  Form1Model none;  // start-up: no governor identified
  none.messageBox = [this](const QString& text) { messages.push_back(text); };
  // Both dialogs answer with the existing file, so only the refusal keeps "kept\r\n" as it is.
  FileDialogs dialogs{[&](const QString&) { return path; },
                      [&](const QString&, const QString&) { return path; }};
  mnuFileSave_Click(none, dialogs);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], QStringLiteral("Error: no governor's setup data is loaded: Read All "
                                        "first. Nothing was saved."));
  EXPECT_EQ(testgov::FileBytes(path), QByteArray("kept\r\n"));

  // A governor whose identification failed after an earlier one had been loaded.
  f.governorLoaded = false;
  EXPECT_FALSE(SaveSetupFile(f, path).isEmpty());
  EXPECT_EQ(testgov::FileBytes(path), QByteArray("kept\r\n"));
}

// Save, scramble, Open: the cells come back to the saved text. An unchanged transmitRing count
// shows that Open fills only the table and sends nothing to the governor.
TEST_F(SetupFileTest, SavedFileOpensBackIntoTheTableWithoutTraffic) {
  const QString path = TempPath("roundtrip.txt");
  ASSERT_EQ(SaveSetupFile(f, path), QString());
  const QStringList saved = testgov::ValueCells(f);
  ScrambleValues();
  const int queued = f.transmitRing.Pending();

  ASSERT_EQ(OpenSetupFile(f, path), QString());
  EXPECT_EQ(testgov::ValueCells(f), saved);
  EXPECT_EQ(f.transmitRing.Pending(), queued);
}

struct OpenedCase {
  const char* file;
};

class OpensIntoTheTable : public SetupFileTest, public testing::WithParamInterface<OpenedCase> {};

// GetParamValueText leaves its answer in currentValueText. The tuning grid must mirror parameters
// 4 and 22 at grid rows 1 and 6.
TEST_P(OpensIntoTheTable, EveryValueAndTheTuningMirror) {
  ScrambleValues();
  ASSERT_EQ(OpenSetupFile(f, Fixture(GetParam().file)), QString());
  for (int p = 0; p < testgov::kParamCount; ++p) {
    GetParamValueText(f, p);
    EXPECT_EQ(f.currentValueText, testgov::ValueText(p)) << "parameter " << p + 1;
  }
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(testgov::kTuningNarrowRow + 1, 1),
            testgov::ValueText(testgov::kNarrowParam));
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(testgov::kTuningRightBlockRow + 1, 1),
            testgov::ValueText(testgov::kRightBlockParam));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OpensIntoTheTable,
                         testing::Values(OpenedCase{"valid.txt"},
                                         // LF line ends, no final line end, and a number in the
                                         // slot that is not present (it keeps "-").
                                         OpenedCase{"lf_only.txt"},
                                         OpenedCase{"quoted_and_commas.txt"},
                                         OpenedCase{"trailing_blank_lines.txt"},
                                         // Lines after the last one needed are ignored.
                                         OpenedCase{"values_extra.txt"},
                                         // "txt" without a dot before it passes the name check.
                                         OpenedCase{"settingstxt"}));

// A fixture that Open must refuse, and the exact message it must give.
struct RefusedCase {
  const char* file;
  const char* message;
};

class RefusedFile : public SetupFileTest, public testing::WithParamInterface<RefusedCase> {};

// Scrambling first makes the table differ from every fixture, so any value that a refused Open
// wrote would show in either grid.
TEST_P(RefusedFile, ShowsItsMessageAndLeavesTheGridsAlone) {
  ScrambleValues();
  const QStringList before = testgov::ValueCells(f);
  const QStringList tuningBefore = TuningValues(f);
  EXPECT_EQ(OpenSetupFile(f, Fixture(GetParam().file)), QString::fromUtf8(GetParam().message));
  EXPECT_EQ(testgov::ValueCells(f), before);
  EXPECT_EQ(TuningValues(f), tuningBefore);
}

// 29 is the line count Open needs for this governor, so the counts show how far each short file
// gets: 3, 0 and 16 lines. Parameter numbers are 1-based. 99999 is more than any 16-bit register
// holds. 201 is above parameter 4's maximum of 200 (kNarrowParam), and 4 is below parameter 22's
// minimum of 5 (kRightBlockParam).
INSTANTIATE_TEST_SUITE_P(
    Fixtures, RefusedFile,
    testing::Values(
        RefusedCase{"UPPER_CASE.TXT", kNotSetupDataFile},
        RefusedCase{"binary.txt", kNotSetupDataFile},
        RefusedCase{"other_model.txt", kDifferentProduct},
        RefusedCase{"zero_padded_version.txt", kDifferentProduct},
        RefusedCase{"header_only_half.txt",
                    "Error: the file ends early: it holds 3 of the 29 lines this governor's "
                    "setup data needs."},
        RefusedCase{"empty.txt",
                    "Error: the file ends early: it holds 0 of the 29 lines this governor's "
                    "setup data needs."},
        RefusedCase{"values_missing.txt",
                    "Error: the file ends early: it holds 16 of the 29 lines this governor's "
                    "setup data needs."},
        RefusedCase{"garbage_value.txt",
                    "Error: the value of parameter 5 in the file is not a whole number that "
                    "fits the governor: \"abc\"."},
        RefusedCase{"blank_value.txt",
                    "Error: the value of parameter 9 in the file is not a whole number that "
                    "fits the governor: \"\"."},
        RefusedCase{"fraction_value.txt",
                    "Error: the value of parameter 6 in the file is not a whole number that "
                    "fits the governor: \"12.5\"."},
        RefusedCase{"beyond_register.txt",
                    "Error: the value of parameter 10 in the file is not a whole number that "
                    "fits the governor: \"99999\"."},
        RefusedCase{"above_maximum.txt",
                    "Error: the value 201 of parameter 4 in the file is above its maximum 200."},
        RefusedCase{"below_minimum.txt",
                    "Error: the value 4 of parameter 22 in the file is below its minimum 5."}),
    [](const testing::TestParamInfo<RefusedCase>& test) {
      // Dots are not allowed in test names, so "empty.txt" becomes "empty_txt".
      QString name = QString::fromLatin1(test.param.file);
      name.replace(QLatin1Char('.'), QLatin1Char('_'));
      return name.toStdString();
    });

// none.txt does not exist, and foldertxt is a folder whose name passes the name check as
// "settingstxt" does, so both are refused only when read.
TEST_F(SetupFileTest, UnreadableFilesAreRefusedWithTheReason) {
  const QStringList before = testgov::ValueCells(f);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("foldertxt")));
  for (const QString& path : {TempPath("none.txt"), TempPath("foldertxt")}) {
    EXPECT_TRUE(OpenSetupFile(f, path).startsWith(QStringLiteral("Error: cannot read ") + path))
        << path.toStdString();
  }
  EXPECT_EQ(testgov::ValueCells(f), before);
}

TEST_F(SetupFileTest, AnotherSoftwareVersionIsADifferentProduct) {
  // The file was written for software 33, so the same file counts as another product when the
  // governor reports 34.
  f.txtrd_version_num = QStringLiteral("34");
  EXPECT_EQ(OpenSetupFile(f, Fixture("valid.txt")), QString::fromLatin1(kDifferentProduct));
}

// Both dialogs record their titles and return chosen. While chosen is empty, the commands act as
// after a cancel.
TEST_F(SetupFileTest, MenuCommandsAskForTheFileAndShowFailures) {
  std::vector<QString> titles;
  QString chosen;
  FileDialogs dialogs{[&](const QString& title) {
                        titles.push_back(title);
                        return chosen;
                      },
                      [&](const QString& title, const QString&) {
                        titles.push_back(title);
                        return chosen;
                      }};
  mnuFileOpen_Click(f, dialogs);
  mnuFileSave_Click(f, dialogs);
  EXPECT_TRUE(messages.empty()) << "a cancelled dialog is silent";
  EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("Open Parameter File"),
                                          QStringLiteral("Save Parameter File")}));

  // The refused Open leaves the table alone and the Save succeeds without a message, so messages
  // holds only the refusal and menu.txt matches valid.txt.
  chosen = Fixture("other_model.txt");
  mnuFileOpen_Click(f, dialogs);
  chosen = TempPath("menu.txt");
  mnuFileSave_Click(f, dialogs);
  EXPECT_EQ(messages, (std::vector<QString>{QString::fromLatin1(kDifferentProduct)}));
  EXPECT_EQ(testgov::FileBytes(chosen), testgov::FileBytes(Fixture("valid.txt")));
}

}  // namespace
