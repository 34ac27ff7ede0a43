// The table of contents of a help file: the sitemap (".hhc") as a list of entries in reading
// order, each with its depth in the tree.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

struct HelpContentsEntry {
  QString name;   // the caption shown in the tree
  QString local;  // the page it opens, as written in the sitemap ("html\Parameters.htm"); may be empty
  int depth = 0;  // 0 for the top level
};

// Reads the sitemap's list items (<OBJECT type="text/sitemap"> with "Name" and "Local" params,
// nested in <UL> lists). Anything else is skipped; damaged markup gives what could be read.
// Nesting deeper than kMaxDepth is shown at kMaxDepth.
inline constexpr int kMaxContentsDepth = 16;
std::vector<HelpContentsEntry> ParseHelpContents(const QByteArray& sitemap);
