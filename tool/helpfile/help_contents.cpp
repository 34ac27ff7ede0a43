/*
 * Turns a sitemap's bytes into contents entries. Tags splits the text into tags, and
 * ParseHelpContents walks them, keeping the list depth and the item being built. Attribute and
 * DecodeEntities pull out the param values. Text between tags is never read, so captions come only
 * from the Name params.
 */
#include "tool/helpfile/help_contents.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

struct Tag {
  QString name;  // lower case, with a leading '/' for closing tags
  QString text;  // the whole tag without the angle brackets
};

QString DecodeEntities(QString text) {
  // Each pass replaces the first numeric reference and searches again from the start, so
  // "&#38;#65;" becomes "&#65;" and then "A". Codes below 0x20, above 0x10FFFF or not printable
  // are removed.
  static const QRegularExpression numeric(QStringLiteral("&#(\\d{1,7});"));
  QRegularExpressionMatch match;
  while ((match = numeric.match(text)).hasMatch()) {
    const char32_t code = match.captured(1).toUInt();
    const bool printable = code >= 0x20 && code <= 0x10FFFF && QChar::isPrint(code);
    text.replace(match.capturedStart(), match.capturedLength(),
                 printable ? QString::fromUcs4(&code, 1) : QString());
  }
  text.replace(QLatin1String("&lt;"), QLatin1String("<"));
  text.replace(QLatin1String("&gt;"), QLatin1String(">"));
  text.replace(QLatin1String("&quot;"), QLatin1String("\""));
  // "&amp;" goes last, so "&amp;lt;" yields "&lt;" and not "<".
  text.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return text;
}

// The value of attribute `name` in a tag's text ("" when absent): quoted or bare.
QString Attribute(const QString& tag, const QString& name) {
  // The pattern is built for each call, and only its first match counts. The leading \b keeps
  // "name" from matching inside "typename". For example, `value=html\a.htm` gives "html\a.htm"
  // through the bare group.
  const QRegularExpression pattern(
      QStringLiteral("\\b%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(name),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = pattern.match(tag);
  if (!match.hasMatch()) return {};
  for (int group = 1; group <= 3; ++group) {
    // Groups 1 to 3 are double-quoted, single-quoted and bare. Testing capturedStart rather than
    // emptiness lets value="" return an empty string.
    if (match.capturedStart(group) >= 0) return DecodeEntities(match.captured(group));
  }
  return {};
}

std::vector<Tag> Tags(const QString& html) {
  std::vector<Tag> tags;
  qsizetype at = 0;
  while ((at = html.indexOf(QLatin1Char('<'), at)) >= 0) {
    const qsizetype end = html.indexOf(QLatin1Char('>'), at + 1);
    // A '<' with no later '>' ends the scan, and the rest of the text is dropped.
    if (end < 0) break;
    const QString text = html.mid(at + 1, end - at - 1);
    qsizetype nameEnd = 0;
    while (nameEnd < text.size() && !text[nameEnd].isSpace()) ++nameEnd;
    tags.push_back({text.left(nameEnd).toLower(), text});
    at = end + 1;
  }
  return tags;
}

}  // namespace

std::vector<HelpContentsEntry> ParseHelpContents(const QByteArray& sitemap) {
  std::vector<HelpContentsEntry> entries;
  // Starting at -1 makes the first <UL> depth 0. A surplus </UL> cannot push the depth below -1.
  int depth = -1;  // inside no list yet
  bool inItem = false;
  HelpContentsEntry current;
  // Latin-1 maps each byte to one character, so no byte sequence fails to convert.
  for (const Tag& tag : Tags(QString::fromLatin1(sitemap))) {
    if (tag.name == QLatin1String("ul")) {
      ++depth;
    } else if (tag.name == QLatin1String("/ul")) {
      depth = std::max(depth - 1, -1);
    } else if (tag.name == QLatin1String("object") &&
               Attribute(tag.text, QStringLiteral("type")).compare(QLatin1String("text/sitemap"),
                                                                   Qt::CaseInsensitive) == 0) {
      inItem = true;
      // A new object resets the fields left from the previous item. The depth is clamped: an
      // object outside any list gets 0, and one 20 lists deep gets 16.
      current = HelpContentsEntry{{}, {}, std::clamp(depth, 0, kMaxContentsDepth)};
    } else if (tag.name == QLatin1String("param") && inItem) {
      const QString name = Attribute(tag.text, QStringLiteral("name")).toLower();
      // Only Name and Local params are kept. A later param of the same kind overwrites an earlier
      // one.
      if (name == QLatin1String("name")) current.name = Attribute(tag.text, QStringLiteral("value"));
      if (name == QLatin1String("local")) current.local = Attribute(tag.text, QStringLiteral("value"));
    } else if (tag.name == QLatin1String("/object") && inItem) {
      inItem = false;
      // An item without a caption is dropped. So is an object still open when the tags run out.
      if (!current.name.isEmpty()) entries.push_back(current);
    }
  }
  return entries;
}
