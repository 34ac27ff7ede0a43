// A setup data file set beside the table: the rows it gives, that only real differences are
// marked, that the file is refused exactly as Open refuses it, and that nothing changes.
#include <gtest/gtest.h>

#include <algorithm>

#include "test_governor.h"
#include "tool/files/file_messages.h"
#include "tool/files/setup_compare.h"
#include "tool/model/form1_model.h"
#include "tool/model/param_cells.h"

namespace {

// FILES_FIXTURE_DIR is a string literal, so it joins "/" at compile time.
QString Fixture(const char* name) { return QStringLiteral(FILES_FIXTURE_DIR "/") + QString::fromLatin1(name); }

class SetupCompareTest : public testing::Test {
 protected:
  // The test governor's table is the one saved in valid.txt, so a comparison against that file
  // starts with no differences.
  void SetUp() override { testgov::IdentifyTestGovernor(f); }
  Form1Model f;
};

TEST_F(SetupCompareTest, TheFileOfTheTableDiffersNowhere) {
  const SetupComparison c = CompareSetupFile(f, Fixture("valid.txt"));
  ASSERT_EQ(c.error, QString());
  // Every present parameter, the one named with a dash left out.
  ASSERT_EQ(c.rows.size(), static_cast<size_t>(testgov::kParamCount - 1));
  EXPECT_EQ(c.differing(), 0);
  // Row numbers are 1-based: parameter index 4 is row 5, named "Setting 5" once SplitParamName has
  // taken the leading "5 " off "5 Setting 5". The absent parameter must not appear at all.
  for (const ParamComparison& row : c.rows) {
    EXPECT_NE(row.number, testgov::kAbsentParam + 1);
    EXPECT_EQ(row.name, QStringLiteral("Setting %1").arg(row.number));
    EXPECT_EQ(row.governor, testgov::ValueText(row.number - 1));
    EXPECT_EQ(row.file, row.governor);
  }
  // 22 is kParamCount 23 less the parameter named with a dash.
  EXPECT_EQ(ComparisonSummary(c), QStringLiteral("All 22 parameters are the same as in the file."));
}

TEST_F(SetupCompareTest, MarksExactlyTheParametersWhoseValuesDifferAndChangesNothing) {
  // Both values lie within their limits (100 to 200, and 5 to 300), and they differ from the
  // file's 150 and 220.
  SetParamValueText(f, testgov::kNarrowParam, QStringLiteral("170"));
  SetParamValueText(f, testgov::kRightBlockParam, QStringLiteral("7"));
  // The same number written otherwise is the same setting.
  SetParamValueText(f, 0, QStringLiteral("060"));
  // Taken before the comparison to show that it writes no Value cell and queues nothing for the
  // governor.
  const QStringList before = testgov::ValueCells(f);
  const int queued = f.transmitRing.Pending();

  const SetupComparison c = CompareSetupFile(f, Fixture("valid.txt"));
  ASSERT_EQ(c.error, QString());
  std::vector<int> differing;
  for (const ParamComparison& row : c.rows) {
    if (row.differs) differing.push_back(row.number);
  }
  // Only the two changed parameters are marked, in ascending order; parameter 1 holds "060"
  // against the file's "60" and is not marked.
  EXPECT_EQ(differing, (std::vector<int>{testgov::kNarrowParam + 1, testgov::kRightBlockParam + 1}));
  const auto narrow = std::find_if(c.rows.begin(), c.rows.end(),
                                   [](const ParamComparison& r) { return r.number == testgov::kNarrowParam + 1; });
  // The governor column carries the table's text and the file column carries the file's text.
  EXPECT_EQ(narrow->governor, QStringLiteral("170"));
  EXPECT_EQ(narrow->file, testgov::ValueText(testgov::kNarrowParam));
  EXPECT_EQ(ComparisonSummary(c), QStringLiteral("2 of 22 parameters differ from the file."));

  EXPECT_EQ(testgov::ValueCells(f), before);
  EXPECT_EQ(f.transmitRing.Pending(), queued);
}

// Each refused comparison runs once for each fixture file name given below.
class RefusedComparison : public SetupCompareTest, public testing::WithParamInterface<const char*> {};

// A refused file gives an error and no rows at all, never a partial list, and the table stays as
// it was.
TEST_P(RefusedComparison, GivesOpensMessageAndNoRows) {
  const QStringList before = testgov::ValueCells(f);
  const SetupComparison c = CompareSetupFile(f, Fixture(GetParam()));
  EXPECT_FALSE(c.error.isEmpty());
  EXPECT_TRUE(c.rows.empty());
  EXPECT_EQ(testgov::ValueCells(f), before);
}

// no_such_file.txt covers a file that cannot be read at all, next to the files whose content is
// refused.
INSTANTIATE_TEST_SUITE_P(Fixtures, RefusedComparison,
                         testing::Values("UPPER_CASE.TXT", "other_model.txt", "values_missing.txt",
                                         "garbage_value.txt", "above_maximum.txt", "no_such_file.txt"),
                         [](const testing::TestParamInfo<const char*>& test) {
                           // Test names may hold only letters, digits and underscores, so
                           // "UPPER_CASE.TXT" becomes "UPPER_CASE_TXT".
                           std::string name = test.param;
                           for (char& ch : name) ch = ch == '.' ? '_' : ch;
                           return name;
                         });

TEST_F(SetupCompareTest, AFileOfAnotherGovernorIsRefusedAsOpenRefusesIt) {
  // The same kDifferentProduct text that Open returns, so the two commands refuse this file in the
  // same words.
  EXPECT_EQ(CompareSetupFile(f, Fixture("other_model.txt")).error, QString::fromLatin1(kDifferentProduct));
}

// The cell text as the table shows it, the parameter number passed in, and the name and units
// expected back.
struct NameCase {
  const char* cell;
  int number;
  const char* name;
  const char* units;
};

TEST(SplitParamName, TakesTheNumberAndTheUnitsOffTheName) {
  // "6 12 Teeth" is given number 7, so its leading 6 is not taken off and "Teeth" is not units;
  // runs of blanks fold to one and the ends are trimmed; an empty cell gives an empty name and
  // empty units.
  const NameCase cases[] = {
      {"3 Rated Speed Hz", 3, "Rated Speed", "Hz"},
      {"14 Start Fuel %", 14, "Start Fuel", "%"},
      {"4 Gain", 4, "Gain", ""},
      {"10 Accel Ramp s", 10, "Accel Ramp", "s"},
      {"21 Overspeed Hz", 21, "Overspeed", "Hz"},
      // A name that is only a unit word keeps it as its name; another number stays.
      {"5 %", 5, "%", ""},
      {"6 12 Teeth", 7, "6 12 Teeth", ""},
      {"  8   Speed   Select  ", 8, "Speed Select", ""},
      {"", 9, "", ""},
  };
  // Each failing expectation prints the cell text, so it shows which case broke.
  for (const NameCase& c : cases) {
    QString name;
    QString units;
    SplitParamName(QString::fromUtf8(c.cell), c.number, name, units);
    EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.cell;
    EXPECT_EQ(units, QString::fromUtf8(c.units)) << c.cell;
  }
}

}  // namespace
