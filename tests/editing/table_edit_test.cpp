// Editing in the parameter table: which cells open the editor, arrow steps within the limits
// without traffic, Enter's write and read-back, the read-back on leaving, clicks, Write All,
// and the function code box.
#include "edit_fixture.h"
#include "tool/model/edit_rules.h"
#include "tool/model/flex_grid.h"
#include "tool/ui/cell_edit.h"
#include "tool/ui/edit_box.h"

namespace edittest {
namespace {

using TableEditTest = EditFixture;

// Every code from 0 to 255 is checked, so the minus sign, letters and Escape (27) are all filtered
// out.
TEST(CharacterFilter, OnlyDigitsAndBackspace) {
  for (int c = 0; c < 256; ++c) {
    const bool expected = (c >= '0' && c <= '9') || c == kKeyBackspace;
    EXPECT_EQ(PassesCharacterFilter(c), expected) << "character " << c;
  }
}

TEST_F(TableEditTest, OpensOnlyOverTheValueOfAPresentParameter) {
  struct Case {
    int row;
    int col;
    bool opens;
  };
  const Case cases[] = {
      {1, 1, true},                        // parameter 1
      {2, 7, true},                        // parameter 22, right block
      {testgov::kAbsentParam + 1, 1, false},  // "-": not present
      {1, 0, false},                       // name column
      {4, 2, false},                       // Default column
      {4, 7, false},                       // parameter 24: beyond the governor's 23
      {0, 1, false},                       // header row
  };
  for (const Case& c : cases) {
    // Closed before each case, so each case is judged on its own double-click.
    s.txt_edit.visible = false;
    MSFlexGrid1_DblClick(f, s, c.row, c.col);
    EXPECT_EQ(s.txt_edit.visible, c.opens) << "row " << c.row << " col " << c.col;
  }
}

TEST_F(TableEditTest, TheBoxLiesOverTheCellWithItsTextSelected) {
  const GridCell at = Cell(testgov::kRightBlockParam);
  MSFlexGrid1_KeyDown(f, s, at.row, at.col, kKeyEnter);
  ASSERT_TRUE(s.txt_edit.visible);
  EXPECT_EQ(s.editParamIndex, testgov::kRightBlockParam);
  EXPECT_EQ(s.txt_edit.text, QStringLiteral("220"));
  EXPECT_EQ(s.txt_edit.selStart, 0);
  EXPECT_GE(s.txt_edit.selLength, s.txt_edit.text.size());
  int left = f.MSFlexGrid1.Left();
  // The box's left edge is the grid's left plus the widths of all columns before the cell's
  // column.
  for (int c = 0; c < at.col; ++c) left += f.MSFlexGrid1.ColWidth(c);
  EXPECT_EQ(s.txt_edit.left, left);
  // The top assumes that every row is as high as row 1.
  EXPECT_EQ(s.txt_edit.top, f.MSFlexGrid1.Top() + at.row * f.MSFlexGrid1.RowHeight(1));
  EXPECT_EQ(s.txt_edit.width, f.MSFlexGrid1.ColWidth(at.col));
  EXPECT_EQ(s.txt_edit.height, f.MSFlexGrid1.RowHeight(at.row));
}

struct StepCase {
  int p;
  const char* boxText;
  int key;
  const char* expected;
};

class ArrowStep : public EditFixture, public testing::WithParamInterface<StepCase> {};

// Up and Down step by 1 and Left and Right by 10, clamped to the limits: 195 + 10 gives 205,
// limited to 200; 105 - 10 gives 95, raised to 100. Only the box and the table change: nothing is
// queued and the box stays open.
TEST_P(ArrowStep, ChangesTheTableWithinTheLimitsWithoutTraffic) {
  const StepCase& c = GetParam();
  const GridCell at = Cell(c.p);
  MSFlexGrid1_DblClick(f, s, at.row, at.col);
  s.txt_edit.text = QString::fromLatin1(c.boxText);
  txt_edit_KeyDown(f, s, c.key);
  EXPECT_EQ(s.txt_edit.text, QString::fromLatin1(c.expected));
  EXPECT_EQ(Value(c.p), QString::fromLatin1(c.expected));
  EXPECT_TRUE(Queued().empty());
  EXPECT_TRUE(s.txt_edit.visible);
}

// kNarrowParam has limits 100 .. 200 and shows 150; parameter 2 has 0 .. 1000.
INSTANTIATE_TEST_SUITE_P(
    Keys, ArrowStep,
    testing::Values(StepCase{testgov::kNarrowParam, "195", kKeyRight, "200"},
                    StepCase{testgov::kNarrowParam, "105", kKeyLeft, "100"},
                    StepCase{testgov::kNarrowParam, "150", kKeyUp, "151"},
                    StepCase{testgov::kNarrowParam, "150", kKeyDown, "149"},
                    StepCase{testgov::kNarrowParam, "150", kKeyLeft, "140"},
                    StepCase{testgov::kNarrowParam, "150", kKeyRight, "160"},
                    // No number in the box: the cell's value is stepped.
                    StepCase{testgov::kNarrowParam, "", kKeyUp, "151"},
                    StepCase{1, "5", kKeyLeft, "0"},
                    StepCase{1, "995", kKeyRight, "1000"}));

struct CommitCase {
  int p;
  const char* typed;
  const char* sent;
};

class Commit : public EditFixture, public testing::WithParamInterface<CommitCase> {};

// The typed value is clamped to the parameter's limits before sending: 40000 becomes 200 for
// kNarrowParam and 1000 for parameter 1, and 7 becomes 100. The write is followed by reads of the
// values, defaults, minimums and maximums, all with parameter index 0.
TEST_P(Commit, LimitsTheValueWritesItAndReadsTheTableBack) {
  const CommitCase& c = GetParam();
  const GridCell at = Cell(c.p);
  MSFlexGrid1_DblClick(f, s, at.row, at.col);
  s.txt_edit.text = QString::fromLatin1(c.typed);
  PressEnter(f, s);
  EXPECT_EQ(s.txt_edit.text, QString::fromLatin1(c.sent));
  EXPECT_EQ(Value(c.p), QString::fromLatin1(c.sent));
  EXPECT_EQ(Queued(), (std::vector<Request>{{c.p, kWriteParameter},
                                            {0, kReadParameterValues},
                                            {0, kReadDefaults},
                                            {0, kReadMinimums},
                                            {0, kReadMaximums}}));
  EXPECT_TRUE(s.txt_edit.visible) << "Enter leaves the box open";
  EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Values, Commit,
    testing::Values(CommitCase{testgov::kNarrowParam, "40000", "200"},
                    CommitCase{testgov::kNarrowParam, "7", "100"},
                    CommitCase{testgov::kNarrowParam, "175", "175"},
                    CommitCase{1, "40000", "1000"},
                    CommitCase{1, "0", "0"},
                    // Box without a number: the cell's value is sent again.
                    CommitCase{1, "", "20"},
                    CommitCase{testgov::kRightBlockParam, "299", "299"}));

// With the Maximum cell empty, the only upper bound left is 32767, the largest 16-bit signed
// value.
TEST_F(TableEditTest, WithoutAMaximumTheRegisterRangeLimits) {
  const GridCell max = ParamCell(1, ParamColumn::Maximum);
  f.MSFlexGrid1.setTextMatrix(max.row, max.col, QString());
  const GridCell at = Cell(1);
  MSFlexGrid1_DblClick(f, s, at.row, at.col);
  s.txt_edit.text = QStringLiteral("40000");
  PressEnter(f, s);
  EXPECT_EQ(Value(1), QStringLiteral("32767"));
}

TEST_F(TableEditTest, LegacyGovernorsReadOnlyTheValuesBack) {
  // With this governor key, the write is followed only by the read of the values, not by the
  // defaults, minimums and maximums.
  f.governorKey = QStringLiteral("771000000");
  const GridCell at = Cell(1);
  MSFlexGrid1_DblClick(f, s, at.row, at.col);
  PressEnter(f, s);
  EXPECT_EQ(Queued(), (std::vector<Request>{{1, kWriteParameter}, {0, kReadParameterValues}}));
}

TEST_F(TableEditTest, LeavingTheBoxReadsTheGovernorsValueBack) {
  const GridCell at = Cell(4);
  MSFlexGrid1_DblClick(f, s, at.row, at.col);
  // The Up step changes only the table; leaving the box then queues one single-value read of
  // parameter 4 to bring back the governor's value.
  txt_edit_KeyDown(f, s, kKeyUp);
  txt_edit_LostFocus(f, s);
  EXPECT_FALSE(s.txt_edit.visible);
  txt_edit_LostFocus(f, s);  // already closed: nothing more
  EXPECT_EQ(Queued(), (std::vector<Request>{{4, kReadSingleValue}}));
}

TEST_F(TableEditTest, GridTakingTheFocusKeepsALimitedValue) {
  const GridCell at = Cell(testgov::kNarrowParam);
  MSFlexGrid1_DblClick(f, s, at.row, at.col);
  s.txt_edit.text = QStringLiteral("99999");
  // Unlike losing the focus, leaving the cell keeps the clamped value (99999 becomes 200) and
  // queues no read.
  MSFlexGrid1_LeaveCell(f, s);
  EXPECT_FALSE(s.txt_edit.visible);
  EXPECT_EQ(Value(testgov::kNarrowParam), QStringLiteral("200"));
  EXPECT_TRUE(Queued().empty());
}

TEST_F(TableEditTest, EscapeIsFilteredAndTheBoxStaysOpen) {
  const GridCell at = Cell(1);
  MSFlexGrid1_DblClick(f, s, at.row, at.col);
  EXPECT_FALSE(PassesCharacterFilter(27));
  s.txt_edit.text = QStringLiteral("42");
  // Escape reaches the key handlers as well, but neither closes the box nor sends anything.
  txt_edit_KeyDown(f, s, 27);
  txt_edit_KeyUp(f, s, 27);
  EXPECT_TRUE(s.txt_edit.visible);
  EXPECT_EQ(s.txt_edit.text, QStringLiteral("42"));
  EXPECT_EQ(Value(1), testgov::ValueText(1));
  EXPECT_TRUE(Queued().empty());
}

TEST_F(TableEditTest, ClicksReadAValueOnceUntilTheBareWindowIsClicked) {
  const GridCell at = Cell(2);
  // The second click on the same cell queues nothing; Form_Click clears this, so the third click
  // reads again. Clicks on an absent parameter or a name queue nothing, leaving two reads.
  MSFlexGrid1_Click(f, s, at.row, at.col);
  MSFlexGrid1_Click(f, s, at.row, at.col);
  Form_Click(s);
  MSFlexGrid1_Click(f, s, at.row, at.col);
  const GridCell absent = Cell(testgov::kAbsentParam);
  MSFlexGrid1_Click(f, s, absent.row, absent.col);
  MSFlexGrid1_Click(f, s, 1, 0);  // a name
  EXPECT_EQ(Queued(), (std::vector<Request>{{2, kReadSingleValue}, {2, kReadSingleValue}}));
}

TEST_F(TableEditTest, DuringWriteAllOnlyEnterOpensAndNothingIsSent) {
  // While Write All runs, a click queues nothing and a double-click does not open the box; only
  // Enter opens it, and a commit neither sends nor changes the table.
  f.writeAllActive = true;
  const GridCell at = Cell(2);
  MSFlexGrid1_Click(f, s, at.row, at.col);
  MSFlexGrid1_DblClick(f, s, at.row, at.col);
  EXPECT_FALSE(s.txt_edit.visible);
  MSFlexGrid1_KeyDown(f, s, at.row, at.col, kKeyEnter);
  EXPECT_TRUE(s.txt_edit.visible);
  s.txt_edit.text = QStringLiteral("55");
  PressEnter(f, s);
  EXPECT_TRUE(Queued().empty());
  EXPECT_EQ(Value(2), testgov::ValueText(2));
}

TEST_F(TableEditTest, FullQueueSaysSoOnceAndKeepsTheNewText) {
  // Fills the ring up to its usable places, each Append asserted to succeed, so the commit below
  // finds no room.
  while (f.transmitRing.Pending() < TransmitRing::kUsablePlaces) {
    ASSERT_TRUE(f.transmitRing.Append({0, kReadStatusValues}));
  }
  const GridCell at = Cell(2);
  MSFlexGrid1_DblClick(f, s, at.row, at.col);
  s.txt_edit.text = QStringLiteral("77");
  PressEnter(f, s);
  // One message for the full queue, while the table still shows the typed text although nothing
  // was sent.
  EXPECT_EQ(messages, std::vector<QString>{QString::fromLatin1(kTransmitBufferFull)});
  EXPECT_EQ(Value(2), QStringLiteral("77"));
}

TEST_F(TableEditTest, FunctionCodeBox) {
  struct Case {
    const char* typed;
    const char* sent;
  };
  // Text that is not a number, or is empty, is sent as 0; -4 becomes 0; 99999 becomes 32767. The
  // box is rewritten with the value sent.
  const Case cases[] = {{"12", "12"}, {"abc", "0"}, {"", "0"}, {"99999", "32767"}, {"-4", "0"}};
  for (const Case& c : cases) {
    // Setting the tail to the head empties the queue, so each case is checked on its own request.
    f.transmitRing.RingTail = f.transmitRing.RingHead;
    f.txtFunctionCode.text = QString::fromLatin1(c.typed);
    txtFunctionCode_KeyUp(f, kKeyEnter);
    EXPECT_EQ(f.txtFunctionCode.text, QString::fromLatin1(c.sent)) << c.typed;
    EXPECT_EQ(Queued(), (std::vector<Request>{{0, kWriteFunctionCode}})) << c.typed;
  }
  f.transmitRing.RingTail = f.transmitRing.RingHead;
  // A key other than Enter, a click, and Enter during Write All: of these three calls, exactly one
  // request results, a read of the function code.
  txtFunctionCode_KeyUp(f, 65);
  txtFunctionCode_Click(f);
  f.writeAllActive = true;
  txtFunctionCode_KeyUp(f, kKeyEnter);
  EXPECT_EQ(Queued(), (std::vector<Request>{{0, kReadFunctionCode}}));
}

TEST_F(TableEditTest, TheReleaseOfTheEnterThatOpenedTheBoxCommitsNothing) {
  const GridCell at = Cell(2);
  MSFlexGrid1_KeyDown(f, s, at.row, at.col, kKeyEnter);
  ASSERT_TRUE(s.txt_edit.visible);
  // The release of the Enter that opened the box from the grid must not commit; only a full press
  // inside the box does.
  txt_edit_KeyUp(f, s, kKeyEnter);
  EXPECT_TRUE(Queued().empty());
  PressEnter(f, s);
  EXPECT_EQ(Queued().front(), (Request{2, kWriteParameter}));
}

TEST_F(TableEditTest, AQueuedWriteIsKnownUntilItIsTaken) {
  const GridCell at = Cell(2);
  MSFlexGrid1_DblClick(f, s, at.row, at.col);
  EXPECT_FALSE(ParamWriteQueued(f, 2));
  PressEnter(f, s);
  EXPECT_TRUE(ParamWriteQueued(f, 2));
  EXPECT_FALSE(ParamWriteQueued(f, 1));
  RingEntry taken;
  // Taking the oldest entry, the write of parameter 2, clears the answer, so ParamWriteQueued
  // looks only at entries still in the ring.
  ASSERT_TRUE(f.transmitRing.TakeNext(taken));
  EXPECT_FALSE(ParamWriteQueued(f, 2));
}

}  // namespace
}  // namespace edittest
