// Editing in the tuning view: which rows open, the value limited like the table's editor, the
// write of the mirrored parameter, the read-back on click, and the mirror of the table.
#include "edit_fixture.h"
#include "tool/ui/cell_edit.h"
#include "tool/ui/tuning_edit.h"

namespace edittest {
namespace {

using TuningEditTest = EditFixture;

// The tuning grid's row 0 is the header, so tuning row t sits at grid row t + 1, and column 1
// holds the value beside the name in column 0. For example, TuningValue(f, 1) reads TextMatrix(2,
// 1).
QString TuningValue(const Form1Model& f, int t) { return f.MSFlexGrid3.TextMatrix(t + 1, 1); }

// The tuning view is filled before any edit. Rows that mirror a parameter show that parameter's
// value text. Tuning row 2 mirrors nothing, so its value cell stays empty.
TEST_F(TuningEditTest, MirrorsTheTableFromTheStart) {
  EXPECT_EQ(TuningValue(f, testgov::kTuningNarrowRow), testgov::ValueText(testgov::kNarrowParam));
  EXPECT_EQ(TuningValue(f, 1), testgov::ValueText(1));
  EXPECT_EQ(TuningValue(f, 2), QString()) << "empty row";
  EXPECT_EQ(TuningValue(f, testgov::kTuningRightBlockRow),
            testgov::ValueText(testgov::kRightBlockParam));
}

TEST_F(TuningEditTest, OpensOnlyOnRowsWithAPresentParameter) {
  struct Case {
    int row;
    int col;
    bool opens;
  };
  // These are grid rows, not tuning rows, so grid row 1 is tuning row 0. The box opens only in the
  // value column on a row whose mirrored parameter exists and is present.
  const Case cases[] = {{1, 1, true},  {2, 1, true},  {6, 1, true},
                        {3, 1, false},   // empty row
                        {4, 1, false},   // parameter 7 is not present
                        {5, 1, false},   // parameter 45 does not exist
                        {1, 0, false},   // name column
                        {0, 1, false}};  // header
  for (const Case& c : cases) {
    // The box is hidden before each case, so every case measures only its own double click and not
    // a box left open by the case before.
    s.txt_edit_tuning.visible = false;
    MSFlexGrid3_DblClick(f, s, c.row, c.col);
    EXPECT_EQ(s.txt_edit_tuning.visible, c.opens) << "row " << c.row << " col " << c.col;
  }
}

// Here `row` is a tuning row, `typed` is the text put in the box, `p` is the parameter that row
// mirrors, and `sent` is the text expected in the tuning cell, in the table and in the write
// request.
struct TuningCommitCase {
  int row;
  const char* typed;
  int p;
  const char* sent;
};

class TuningCommit : public EditFixture, public testing::WithParamInterface<TuningCommitCase> {};

TEST_P(TuningCommit, WritesTheMirroredParameterWithinItsLimits) {
  const TuningCommitCase& c = GetParam();
  // Adding 1 turns the tuning row into the grid row.
  MSFlexGrid3_DblClick(f, s, c.row + 1, 1);
  ASSERT_TRUE(s.txt_edit_tuning.visible);
  s.txt_edit_tuning.text = QString::fromLatin1(c.typed);
  PressTuningEnter(f, s);
  EXPECT_EQ(TuningValue(f, c.row), QString::fromLatin1(c.sent));
  EXPECT_EQ(Value(c.p), QString::fromLatin1(c.sent));
  // Exactly one request is queued, a write of p. No read-back or second write follows the commit.
  EXPECT_EQ(Queued(), (std::vector<Request>{{c.p, kWriteParameter}}));
}

// A value above the maximum is cut to 200, a value below the minimum is raised to 100, and a value
// in range is kept. An empty box on row 1 sends "20", and 301 on the right-block row sends 300.
INSTANTIATE_TEST_SUITE_P(
    Values, TuningCommit,
    testing::Values(
        // Above the table's Maximum: the tuning view sends no more than the table editor would.
        TuningCommitCase{testgov::kTuningNarrowRow, "40000", testgov::kNarrowParam, "200"},
        TuningCommitCase{testgov::kTuningNarrowRow, "3", testgov::kNarrowParam, "100"},
        TuningCommitCase{testgov::kTuningNarrowRow, "123", testgov::kNarrowParam, "123"},
        TuningCommitCase{1, "", 1, "20"},
        TuningCommitCase{testgov::kTuningRightBlockRow, "301", testgov::kRightBlockParam, "300"}));

TEST_F(TuningEditTest, AReleaseWithoutItsPressCommitsNothing) {
  // The box is open, but the Enter release comes without its key press, so nothing is committed.
  MSFlexGrid3_DblClick(f, s, 2, 1);
  txt_edit_tuning_KeyUp(f, s, kKeyEnter);
  EXPECT_TRUE(Queued().empty());
}

TEST_F(TuningEditTest, ArrowsChangeOnlyTheBox) {
  // A Right press from 195 stops at 200, the maximum that a commit would also clip to. The
  // parameter's value is unchanged and no request is queued.
  MSFlexGrid3_DblClick(f, s, testgov::kTuningNarrowRow + 1, 1);
  txt_edit_tuning_KeyDown(f, s, kKeyRight);
  EXPECT_EQ(s.txt_edit_tuning.text, QStringLiteral("160"));
  s.txt_edit_tuning.text = QStringLiteral("195");
  txt_edit_tuning_KeyDown(f, s, kKeyRight);
  EXPECT_EQ(s.txt_edit_tuning.text, QStringLiteral("200"));
  EXPECT_EQ(Value(testgov::kNarrowParam), testgov::ValueText(testgov::kNarrowParam));
  EXPECT_TRUE(Queued().empty());
}

TEST_F(TuningEditTest, LeavingTheBoxThrowsTheEditAway) {
  MSFlexGrid3_DblClick(f, s, 2, 1);
  s.txt_edit_tuning.text = QStringLiteral("77");
  // Losing focus hides the box, so the Enter that follows finds it closed and the typed 77 is
  // never written.
  txt_edit_tuning_LostFocus(f, s);
  EXPECT_FALSE(s.txt_edit_tuning.visible);
  PressTuningEnter(f, s);  // closed: nothing
  EXPECT_EQ(Value(1), testgov::ValueText(1));
  EXPECT_TRUE(Queued().empty());
}

TEST_F(TuningEditTest, ClickReadsTheMirroredParameterOnce) {
  // Two clicks on the same row queue one read. The absent parameter, the empty row and the name
  // column queue none.
  MSFlexGrid3_Click(f, s, testgov::kTuningNarrowRow + 1, 1);
  MSFlexGrid3_Click(f, s, testgov::kTuningNarrowRow + 1, 1);
  MSFlexGrid3_Click(f, s, 4, 1);  // parameter 7, not present
  MSFlexGrid3_Click(f, s, 3, 1);  // empty row
  MSFlexGrid3_Click(f, s, 2, 0);  // name column
  // The table and the tuning view share the last clicked parameter.
  const GridCell same = Cell(testgov::kNarrowParam);
  // This clicks the same parameter in the table. Because the last clicked parameter is shared, the
  // table click adds no second read.
  MSFlexGrid1_Click(f, s, same.row, same.col);
  EXPECT_EQ(Queued(), (std::vector<Request>{{testgov::kNarrowParam, kReadSingleValue}}));
}

TEST_F(TuningEditTest, TableEditsShowInTheTuningView) {
  const GridCell at = Cell(testgov::kRightBlockParam);
  // The Up arrow in the table's editor already changes the tuning cell before any commit, and the
  // committed 250 shows there too.
  MSFlexGrid1_DblClick(f, s, at.row, at.col);
  txt_edit_KeyDown(f, s, kKeyUp);
  EXPECT_EQ(TuningValue(f, testgov::kTuningRightBlockRow), QStringLiteral("221"));
  s.txt_edit.text = QStringLiteral("250");
  PressEnter(f, s);
  EXPECT_EQ(TuningValue(f, testgov::kTuningRightBlockRow), QStringLiteral("250"));
}

TEST_F(TuningEditTest, NothingDuringWriteAll) {
  // While Write All runs, a click neither reads nor opens the box.
  f.writeAllActive = true;
  MSFlexGrid3_Click(f, s, 2, 1);
  MSFlexGrid3_DblClick(f, s, 2, 1);
  EXPECT_FALSE(s.txt_edit_tuning.visible);
  EXPECT_TRUE(Queued().empty());
}

}  // namespace
}  // namespace edittest
