// The check after Write All: which parameters do not hold what was written, by number and name.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tool/cli/headless_session.h"
#include "tool/model/param_cells.h"
#include "tool/values/value_text.h"

namespace {

class CompareValues : public testing::Test {
 protected:
  // Four parameters, where index 2 ("Spare") is absent and index p holds the text p*10: "0", "10",
  // "20", "30".
  void SetUp() override {
    Form1Model& f = session.model();
    f.paramCount = 4;
    const char* names[] = {"Gain", "Stability", "Spare", "Rated Speed"};
    for (int p = 0; p < f.paramCount; ++p) {
      f.paramPresent[static_cast<size_t>(p)] = p != 2;
      const GridCell name = ParamCell(p, ParamColumn::Name);
      f.MSFlexGrid1.setTextMatrix(name.row, name.col, QString::fromLatin1(names[p]));
    }
    for (int p = 0; p < f.paramCount; ++p) SetParamValueText(f, p, QString::number(p * 10));
  }

  // QCoreApplication keeps references to argc and argv, so they are members declared before app;
  // members are built in declaration order, and these outlive it.
  int argc = 1;
  char programName[8] = "kelmora";
  char* argv[1] = {programName};
  QCoreApplication app{argc, argv};
  HeadlessSession session;
};

TEST_F(CompareValues, TheSameValuesGiveNothing) {
  EXPECT_TRUE(session.compareValues(session.valueTexts()).empty());
  // Blanks around a written value are ignored when compared, so "0 " matches "0".
  EXPECT_TRUE(session.compareValues({"0 ", " 10", "20", "30"}).empty());  // blanks as a file may hold them
}

TEST_F(CompareValues, NamesEachPresentParameterThatDiffers) {
  // Index 2 differs ("999" against "20") but is absent, so only indices 0 and 3 are reported, each
  // with its zero-based index, name, written text and read-back text.
  const std::vector<VerifyMismatch> mismatches = session.compareValues({"1", "10", "999", "31"});
  ASSERT_EQ(mismatches.size(), 2u);  // parameter 3 is not present: never compared
  EXPECT_EQ(mismatches[0].param, 0);
  EXPECT_EQ(mismatches[0].name, "Gain");
  EXPECT_EQ(mismatches[0].written, "1");
  EXPECT_EQ(mismatches[0].readBack, "0");
  EXPECT_EQ(mismatches[1].param, 3);
  EXPECT_EQ(mismatches[1].name, "Rated Speed");
}

TEST_F(CompareValues, AShortListCountsTheMissingValuesAsDifferent) {
  // With one value given, indices 1 and 3 count as written "" against "10" and "30"; the absent
  // index 2 is still skipped.
  const std::vector<VerifyMismatch> mismatches = session.compareValues({"0"});
  ASSERT_EQ(mismatches.size(), 2u);
  EXPECT_EQ(mismatches[0].param, 1);
  EXPECT_EQ(mismatches[0].written, "");
  EXPECT_EQ(mismatches[1].param, 3);
}

}  // namespace
