// Display rules of the window that need no peers.
#include <gtest/gtest.h>

#include "tool/app/rich_text.h"
#include "tool/link/link_status.h"
#include "tool/model/control_state.h"

namespace {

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
