// Conversion of setup data files of older software versions, over the fixture files in data/:
// which sources are refused with which message, and the exact bytes of the converted files.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "test_governor.h"
#include "tool/files/file_commands.h"
#include "tool/files/file_messages.h"
#include "tool/files/setup_convert.h"
#include "tool/files/setup_file.h"
#include "tool/model/form1_model.h"

namespace {

QString Fixture(const char* name) {
  return QStringLiteral(FILES_FIXTURE_DIR "/") + QString::fromLatin1(name);
}

// Governor 7620 / 0 / 34 with the same counts as the test governor.
void MakeModel7620(Form1Model& f) {
  f.txtrd_model_num = QStringLiteral("7620");
  f.txtrd_version_num = QStringLiteral("34");
}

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
    f.messageBox = [this](const QString& text) { messages.push_back(text); };
    target = dir.filePath(QStringLiteral("out.txt"));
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

  EXPECT_EQ(messages, std::vector<QString>{QString::fromLatin1(c.message)});
  if (c.expected == nullptr) {
    EXPECT_EQ(titles, std::vector<QString>{QString::fromLatin1(kConvertOpenTitle)});
    EXPECT_FALSE(QFile::exists(target));
    return;
  }
  EXPECT_EQ(titles, (std::vector<QString>{QString::fromLatin1(kConvertOpenTitle),
                                          QString::fromLatin1(kConvertSaveTitle)}));
  EXPECT_EQ(offeredName, ConvertedFileName(source));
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
  EXPECT_EQ(OpenSetupFile(f, target), QString());
}

TEST_F(ConvertCommandTest, CancelledDialogsAreSilent) {
  source.clear();
  mnuFileConvert_Click(f, dialogs);
  source = Fixture("convert_7630_v31.txt");
  target.clear();
  mnuFileConvert_Click(f, dialogs);
  EXPECT_TRUE(messages.empty());
}

TEST_F(ConvertCommandTest, TargetThatCannotBeWritten) {
  source = Fixture("convert_7630_v31.txt");
  target = dir.filePath(QStringLiteral("missing/out.txt"));
  mnuFileConvert_Click(f, dialogs);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Error: cannot write ") + target));
}

TEST(ConvertedFileName, ReplacesTheEnding) {
  EXPECT_EQ(ConvertedFileName(QStringLiteral("settings.txt")),
            QStringLiteral("settings_converted.txt"));
  EXPECT_EQ(ConvertedFileName(QStringLiteral("/data/a.b.txt")),
            QStringLiteral("/data/a.b_converted.txt"));
  EXPECT_EQ(ConvertedFileName(QStringLiteral("settingstxt")),
            QStringLiteral("settings_converted.txt"));
}

}  // namespace
