// Conversion of setup data files of older software versions, over the fixture files in data/:
// which sources are refused with which message, and the exact bytes of the converted files.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "test_governor.h"
#include "tool/files/file_commands.h"
#include "tool/files/file_messages.h"
#include "tool/files/setup_convert.h"
#include "tool/files/setup_file.h"
#include "tool/model/form1_model.h"
#include "tool/model/param_cells.h"

namespace {

// FILES_FIXTURE_DIR is a string literal, so it joins "/" at compile time.
QString Fixture(const char* name) {
  return QStringLiteral(FILES_FIXTURE_DIR "/") + QString::fromLatin1(name);
}

// Governor 7620 / 0 / 34 with the same counts as the test governor.
void MakeModel7620(Form1Model& f) {
  // Only the model number and the software version change. Hardware and the three counts stay as
  // IdentifyTestGovernor set them, and the version becomes 34 instead of the test governor's 33.
  f.txtrd_model_num = QStringLiteral("7620");
  f.txtrd_version_num = QStringLiteral("34");
}

// When model7620 is set, the model is switched before converting. `message` is the one message the
// command must show.
struct ConvertCase {
  const char* source;
  bool model7620;
  const char* message;
  const char* expected;  // fixture the converted file equals; null when refused
};

class ConvertFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    testgov::IdentifyTestGovernor(f);
    // Messages are collected instead of shown.
    f.messageBox = [this](const QString& text) { messages.push_back(text); };
    target = dir.filePath(QStringLiteral("out.txt"));
    // The open dialog records its title and returns `source`, and the save dialog records its
    // title and offered name and returns `target`. Tests steer the command through these two
    // strings, and an empty string acts as a cancelled dialog.
    dialogs.openFileName = [this](const QString& title) {
      titles.push_back(title);
      return source;
    };
    dialogs.saveFileName = [this](const QString& title, const QString& preset) {
      titles.push_back(title);
      offeredName = preset;
      return target;
    };
  }

  QTemporaryDir dir;
  Form1Model f;
  std::vector<QString> messages;
  std::vector<QString> titles;
  QString source;
  QString target;
  QString offeredName;
  FileDialogs dialogs;
};

class ConvertTest : public ConvertFixture, public testing::WithParamInterface<ConvertCase> {};

TEST_P(ConvertTest, RefusesOrWritesTheConvertedFile) {
  const ConvertCase& c = GetParam();
  if (c.model7620) MakeModel7620(f);
  source = Fixture(c.source);
  mnuFileConvert_Click(f, dialogs);

  // Each case ends with exactly one message, whether the source is refused or converted.
  EXPECT_EQ(messages, std::vector<QString>{QString::fromLatin1(c.message)});
  // A refused source stops after the open dialog: no save dialog is shown and no file is written.
  if (c.expected == nullptr) {
    EXPECT_EQ(titles, std::vector<QString>{QString::fromLatin1(kConvertOpenTitle)});
    EXPECT_FALSE(QFile::exists(target));
    return;
  }
  EXPECT_EQ(titles, (std::vector<QString>{QString::fromLatin1(kConvertOpenTitle),
                                          QString::fromLatin1(kConvertSaveTitle)}));
  // The save dialog is offered the name that ConvertedFileName derives from the source.
  EXPECT_EQ(offeredName, ConvertedFileName(source));
  // The files are compared byte for byte, so line endings and the number of value lines count as
  // well.
  EXPECT_EQ(testgov::FileBytes(target), testgov::FileBytes(Fixture(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ConvertTest,
    testing::Values(
        // The test governor is 7630 / 0 / 33 with counts 10, 23, 19.
        ConvertCase{"convert_7630_v31.txt", false, kConvertedOk, "valid.txt"},
        // The values are copied as they are: five of them, not the governor's 23.
        ConvertCase{"convert_7630_v32.txt", false, kConvertedOk, "convert_7630_v32_converted.txt"},
        ConvertCase{"convert_7630_v30.txt", false, kVersionNotConvertible, nullptr},
        ConvertCase{"convert_7630_v33_other_counts.txt", false, kVersionNotConvertible, nullptr},
        ConvertCase{"convert_version_not_number.txt", false, kVersionNotConvertible, nullptr},
        ConvertCase{"valid.txt", false, kAlreadyUpToDate, nullptr},
        // Another model or hardware is refused before its version is looked at.
        ConvertCase{"convert_7640_v31.txt", false, kDifferentControl, nullptr},
        ConvertCase{"convert_7630_hw1_v31.txt", false, kDifferentControl, nullptr},
        ConvertCase{"convert_short.txt", false,
                    "Error: the choosen file ends before its 6 identification lines.", nullptr},
        ConvertCase{"UPPER_CASE.TXT", false, kNotSetupDataFile, nullptr},
        ConvertCase{"binary.txt", false, kNotSetupDataFile, nullptr},
        // Model 7620 converts from 33 but not from 31.
        ConvertCase{"convert_7620_v33.txt", true, kConvertedOk, "convert_7620_v33_converted.txt"},
        ConvertCase{"convert_7620_v31.txt", true, kVersionNotConvertible, nullptr}),
    [](const testing::TestParamInfo<ConvertCase>& test) {
      // Test names allow only letters, digits and underscores, so "convert_7630_v31.txt" becomes
      // "convert_7630_v31_txt".
      std::string name = test.param.source;
      for (char& c : name) {
        if (c == '.') c = '_';
      }
      return name;
    });

using ConvertCommandTest = ConvertFixture;

TEST_F(ConvertCommandTest, ConvertedFileOpensOnTheGovernor) {
  source = Fixture("convert_7630_v31.txt");
  mnuFileConvert_Click(f, dialogs);
  ASSERT_EQ(messages, std::vector<QString>{QString::fromLatin1(kConvertedOk)});
  // An empty string from OpenSetupFile means the converted file is accepted for this governor.
  EXPECT_EQ(OpenSetupFile(f, target), QString());
}

// Every model and source version that may be converted: the source comes from a build with one
// parameter more than the governor (as a 7630 of 22 values converted for one of 21), and the
// converted file opens, the extra line ignored, with every value in place.
TEST_F(ConvertCommandTest, ConvertedFileOpensForEveryConvertibleModel) {
  struct Source {
    const char* model;
    const char* version;
  };
  const Source sources[] = {{"7610", "31"}, {"7610", "32"}, {"7620", "32"}, {"7620", "33"},
                            {"7630", "31"}, {"7630", "32"}, {"7640", "31"}, {"7640", "32"},
                            {"7650", "31"}, {"7650", "32"}, {"7710", "31"}, {"7710", "32"},
                            {"7720", "31"}, {"7720", "32"}, {"7730", "31"}, {"7730", "32"},
                            {"7740", "31"}, {"7740", "32"}, {"7750", "31"}, {"7750", "32"}};
  for (const Source& s : sources) {
    SCOPED_TRACE(std::string(s.model) + " software " + s.version);
    f.txtrd_model_num = QString::fromLatin1(s.model);
    // The governor runs version 34 for every model, so each listed source version is older than
    // it.
    f.txtrd_version_num = QStringLiteral("34");
    // The six identification lines are the model, hardware 0, the source version and three counts.
    // The middle count is one more than the governor's, which makes room for the extra value
    // written after the real ones.
    QStringList lines{f.txtrd_model_num, QStringLiteral("0"), QString::fromLatin1(s.version),
                      QStringLiteral("10"), QString::number(testgov::kParamCount + 1),
                      QStringLiteral("19")};
    for (int p = 0; p < testgov::kParamCount; ++p) lines << testgov::ValueText(p);
    lines << QStringLiteral("77");  // the parameter the governor no longer has
    source = dir.filePath(QStringLiteral("source_%1_%2.txt").arg(s.model, s.version));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Lines are joined with CR LF, including after the last one, and written as Latin-1.
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    file.close();
    // The table is set to each minimum first, so after Open every value can only have come from
    // the file. The absent parameter has no cell to set.
    for (int p = 0; p < testgov::kParamCount; ++p) {
      if (p != testgov::kAbsentParam) SetParamValueText(f, p, testgov::MinimumText(p));
    }
    messages.clear();
    mnuFileConvert_Click(f, dialogs);
    ASSERT_EQ(messages, std::vector<QString>{QString::fromLatin1(kConvertedOk)});
    ASSERT_EQ(OpenSetupFile(f, target), QString());
    // mid(6, kParamCount) skips the six identification lines and drops the trailing 77.
    EXPECT_EQ(testgov::ValueCells(f), lines.mid(6, testgov::kParamCount));
  }
}

TEST_F(ConvertCommandTest, CancelledDialogsAreSilent) {
  // In the first call the open dialog is cancelled. In the second the source is chosen but the
  // save dialog is cancelled. Neither call shows a message.
  source.clear();
  mnuFileConvert_Click(f, dialogs);
  source = Fixture("convert_7630_v31.txt");
  target.clear();
  mnuFileConvert_Click(f, dialogs);
  EXPECT_TRUE(messages.empty());
}

TEST_F(ConvertCommandTest, TargetThatCannotBeWritten) {
  source = Fixture("convert_7630_v31.txt");
  // The "missing" folder does not exist, so the write fails, and the message names the target
  // path.
  target = dir.filePath(QStringLiteral("missing/out.txt"));
  mnuFileConvert_Click(f, dialogs);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Error: cannot write ") + target));
}

TEST(ConvertedFileName, ReplacesTheEnding) {
  EXPECT_EQ(ConvertedFileName(QStringLiteral("settings.txt")),
            QStringLiteral("settings_converted.txt"));
  // Only the final ".txt" is replaced, so the dot inside "a.b" stays.
  EXPECT_EQ(ConvertedFileName(QStringLiteral("/data/a.b.txt")),
            QStringLiteral("/data/a.b_converted.txt"));
  // A name ending in "txt" without a dot still gets that ending replaced.
  EXPECT_EQ(ConvertedFileName(QStringLiteral("settingstxt")),
            QStringLiteral("settings_converted.txt"));
}

}  // namespace
