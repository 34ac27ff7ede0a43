/*
 * Formats comparison rows in two ways. For the table, WidthsFor makes each column as wide as its
 * header or its longest cell, whichever is wider. Line pads each cell to that width, and
 * ComparisonTable puts the header line first. ComparisonCsv gives the same columns unpadded, plus
 * a yes/no column.
 */
#include "tool/cli/comparison_report.h"

#include <algorithm>

namespace {

struct Widths {
  // The starting widths are the lengths of the headers "No", "Name", "Units", "Governor" and
  // "File", so a header never overflows its column.
  int number = 2;
  int name = 4;
  int units = 5;
  int governor = 8;
  int file = 4;
};

// size() is qsizetype; it is cast to int so std::max compares values of one type.
int Wider(int width, const QString& text) { return std::max(width, static_cast<int>(text.size())); }

Widths WidthsFor(const std::vector<ParamComparison>& rows) {
  Widths w;
  for (const ParamComparison& r : rows) {
    w.number = Wider(w.number, QString::number(r.number));
    w.name = Wider(w.name, r.name);
    w.units = Wider(w.units, r.units);
    w.governor = Wider(w.governor, r.governor);
    w.file = Wider(w.file, r.file);
  }
  return w;
}

// Numbers and values right-aligned, texts left-aligned; no blanks at the end.
QString Line(const Widths& w, bool differs, const QString& number, const QString& name, const QString& units,
             const QString& governor, const QString& file) {
  // A positive field width right-aligns and a negative one left-aligns. With widths 3 and 6,
  // number "7" becomes "  7" and name "Gain" becomes "Gain  ". The first cell is "*" or a blank.
  QString line = QStringLiteral("%1 %2  %3  %4  %5  %6")
                     .arg(differs ? QStringLiteral("*") : QStringLiteral(" "))
                     .arg(number, w.number)
                     .arg(name, -w.name)
                     .arg(units, -w.units)
                     .arg(governor, w.governor)
                     .arg(file, w.file);
  while (line.endsWith(QLatin1Char(' '))) line.chop(1);
  // Trailing blanks are chopped, so a row whose File cell is empty ends after its Governor value.
  return line;
}

}  // namespace

QStringList ComparisonTable(const std::vector<ParamComparison>& rows) {
  const Widths w = WidthsFor(rows);
  // The header is passed differs=false, so it starts with a blank and lines up with unmarked rows.
  QStringList lines{Line(w, false, QStringLiteral("No"), QStringLiteral("Name"), QStringLiteral("Units"),
                         QStringLiteral("Governor"), QStringLiteral("File"))};
  for (const ParamComparison& r : rows) {
    lines << Line(w, r.differs, QString::number(r.number), r.name, r.units, r.governor, r.file);
  }
  return lines;
}

std::vector<QStringList> ComparisonCsv(const std::vector<ParamComparison>& rows) {
  std::vector<QStringList> csv{{QStringLiteral("Number"), QStringLiteral("Name"), QStringLiteral("Units"),
                                QStringLiteral("Governor"), QStringLiteral("File"), QStringLiteral("Differs")}};
  for (const ParamComparison& r : rows) {
    csv.push_back({QString::number(r.number), r.name, r.units, r.governor, r.file,
                   r.differs ? QStringLiteral("yes") : QStringLiteral("no")});
  }
  return csv;
}
