// Display rules of the window that need no peers.
#include <gtest/gtest.h>

#include "tool/app/key_codes.h"
#include "tool/app/rich_text.h"
#include "tool/link/link_status.h"
#include "tool/model/control_state.h"

namespace {

// The source stretch starts at 1 with length 22 and covers the heading with its "\r". After the
// "\r" is dropped, the shown stretch is the 21-character heading. The last line keeps its tab.
TEST(RichTextDisplay, KeepsTheHeadingEmphasisedWhenLineEndsShrink) {
  RichTextState box;
  box.text = CommErrorHelpText();
  box.emphasisStart = 1;
  box.emphasisLength = 22;
  const DisplayedRichText shown = DisplayRichText(box);
  EXPECT_FALSE(shown.text.contains(QLatin1Char('\r')));
  EXPECT_EQ(shown.text.mid(shown.emphasisStart, shown.emphasisLength),
            QStringLiteral("Communications Error."));
  EXPECT_TRUE(shown.text.endsWith(QStringLiteral("\tIs the TLV powered?")));
}

// "\r\n" becomes "\n" and a lone "\r" becomes "\n". A start or length past the text is clipped to
// its end: start 2 maps to 1 and the length to the 2 characters left. Negatives become 0, and
// start 40 in "x\ny" becomes 3 with length 0.
TEST(RichTextDisplay, ClipsAStretchOutsideTheText) {
  RichTextState box;
  box.text = QStringLiteral("a\r\nb");
  box.emphasisStart = 2;
  box.emphasisLength = 50;
  DisplayedRichText shown = DisplayRichText(box);
  EXPECT_EQ(shown.text, QStringLiteral("a\nb"));
  EXPECT_EQ(shown.text.mid(shown.emphasisStart, shown.emphasisLength), QStringLiteral("\nb"));

  box.emphasisStart = -3;
  box.emphasisLength = -1;
  shown = DisplayRichText(box);
  EXPECT_EQ(shown.emphasisStart, 0);
  EXPECT_EQ(shown.emphasisLength, 0);

  box.text = QStringLiteral("x\ry");
  box.emphasisStart = 40;
  shown = DisplayRichText(box);
  EXPECT_EQ(shown.text, QStringLiteral("x\ny"));
  EXPECT_EQ(shown.emphasisStart, 3);
  EXPECT_EQ(shown.emphasisLength, 0);
}

}  // namespace

namespace {

// Pairs a Qt key with the number the key handlers expect.
struct KeyCase {
  int qtKey;
  int keyCode;
};

class KeyCodes : public testing::TestWithParam<KeyCase> {};

// Backspace gives 8, Return and Enter give 13, Escape gives 27, the arrows give 37 to 40, digits
// and letters give their character codes, and F1 to F12 give 112 to 123. Any other key, such as
// F13 or Minus, gives 0.
TEST_P(KeyCodes, AreTheNumbersTheKeyHandlersTake) {
  EXPECT_EQ(KeyCodeOf(GetParam().qtKey), GetParam().keyCode);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyCodes,
                         testing::Values(KeyCase{Qt::Key_Backspace, 8}, KeyCase{Qt::Key_Return, 13},
                                         KeyCase{Qt::Key_Enter, 13}, KeyCase{Qt::Key_Escape, 27},
                                         KeyCase{Qt::Key_Left, 37}, KeyCase{Qt::Key_Up, 38},
                                         KeyCase{Qt::Key_Right, 39}, KeyCase{Qt::Key_Down, 40},
                                         KeyCase{Qt::Key_0, 48}, KeyCase{Qt::Key_9, 57},
                                         KeyCase{Qt::Key_A, 65}, KeyCase{Qt::Key_F1, 112},
                                         KeyCase{Qt::Key_F12, 123}, KeyCase{Qt::Key_F13, 0},
                                         KeyCase{Qt::Key_Minus, 0}));

// Control counts 2, and Shift, Control and Alt together give 7. The keypad modifier adds nothing.
TEST(ShiftState, SumsShiftCtrlAndAlt) {
  EXPECT_EQ(ShiftStateOf(Qt::NoModifier), 0);
  EXPECT_EQ(ShiftStateOf(Qt::ControlModifier), 2);
  EXPECT_EQ(ShiftStateOf(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), 7);
  EXPECT_EQ(ShiftStateOf(Qt::KeypadModifier), 0);
}

// An empty text gives 0, and otherwise the code of the first character.
TEST(KeyAscii, IsTheFirstTypedCharacter) {
  EXPECT_EQ(KeyAsciiOf(QString()), 0);
  EXPECT_EQ(KeyAsciiOf(QStringLiteral("7")), '7');
  EXPECT_EQ(KeyAsciiOf(QStringLiteral("\b")), 8);
}

}  // namespace
