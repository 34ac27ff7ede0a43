// The communications help as the window's text panel shows it: the model keeps the rich text
// box's text with CR LF line ends and an emphasised stretch counted in that text.
#pragma once

#include <QString>

struct RichTextState;

struct DisplayedRichText {
  QString text;          // lines ended by LF only
  int emphasisStart = 0;  // the emphasised stretch, counted in `text`
  int emphasisLength = 0;
};

// CR LF (and a lone CR) become LF; the emphasised stretch is clipped to the text and moved with
// the characters it covered.
DisplayedRichText DisplayRichText(const RichTextState& box);
