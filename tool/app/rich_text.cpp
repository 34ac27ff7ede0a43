/*
 * Turns the model's CR LF help text into LF-only display text, keeping the emphasised stretch on
 * the same characters.
 */
#include "tool/app/rich_text.h"

#include <algorithm>

#include "tool/model/control_state.h"

DisplayedRichText DisplayRichText(const RichTextState& box) {
  const QString& source = box.text;
  const int start = std::clamp(box.emphasisStart, 0, static_cast<int>(source.size()));
  const int end = std::clamp(box.emphasisStart + std::max(box.emphasisLength, 0), start,
                             static_cast<int>(source.size()));
  DisplayedRichText shown;
  for (int i = 0; i < source.size(); ++i) {
    // Offsets are read before character i is copied, so they mark where it lands; each CR dropped
    // before an LF shifts the later offsets back by one.
    if (i == start) shown.emphasisStart = static_cast<int>(shown.text.size());
    if (i == end) shown.emphasisLength = static_cast<int>(shown.text.size()) - shown.emphasisStart;
    const QChar c = source.at(i);
    if (c == QLatin1Char('\r')) {
      if (i + 1 < source.size() && source.at(i + 1) == QLatin1Char('\n')) continue;
      shown.text += QLatin1Char('\n');
    } else {
      shown.text += c;
    }
  }
  // Ends that sit at the text's very end are never met in the loop, so they are set here.
  if (start == source.size()) shown.emphasisStart = static_cast<int>(shown.text.size());
  if (end == source.size()) {
    shown.emphasisLength = static_cast<int>(shown.text.size()) - shown.emphasisStart;
  }
  return shown;
}
