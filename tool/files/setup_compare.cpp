/*
 * Compares a setup data file with the table without changing either. CompareSetupFile runs the
 * same CheckSetupFile that Open uses, so a file Open would refuse yields only its error and no
 * rows. Otherwise each present parameter gets a row with its split name, the trimmed Value cell
 * and the file's checked text. ComparisonSummary and differing() count over those rows.
 */
#include "tool/files/setup_compare.h"

#include <QStringList>
#include <algorithm>
#include <array>

#include "tool/files/setup_file.h"
#include "tool/model/edit_rules.h"
#include "tool/model/form1_model.h"
#include "tool/values/value_text.h"

namespace {

// Units the configuration data writes as the last word of a parameter's name.
constexpr std::array<const char*, 12> kUnitWords = {"Hz", "%", "rpm", "s", "ms", "min", "h", "V", "A", "mA", "bar", "°C"};

bool IsUnitWord(const QString& word) {
  return std::any_of(kUnitWords.begin(), kUnitWords.end(),
                     [&word](const char* unit) { return word == QString::fromUtf8(unit); });
}

QString CellText(const Form1Model& f, int p, ParamColumn column) {
  const GridCell at = ParamCell(p, column);
  return f.MSFlexGrid1.TextMatrix(at.row, at.col);
}

// Numbers compare by value ("0120" and "120" are the same setting); anything else as text.
bool SameValue(const QString& a, const QString& b) {
  bool aNumber = false;
  bool bNumber = false;
  const qlonglong x = a.trimmed().toLongLong(&aNumber);
  const qlonglong y = b.trimmed().toLongLong(&bNumber);
  // Only when both sides parse as whole numbers are they compared by value, so " 0120" equals
  // "120". An empty cell against "120" is compared as text and differs.
  if (aNumber && bNumber) return x == y;
  return a.trimmed() == b.trimmed();
}

}  // namespace

int SetupComparison::differing() const {
  return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const ParamComparison& r) { return r.differs; }));
}

void SplitParamName(const QString& cell, int number, QString& name, QString& units) {
  QStringList words = cell.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // The leading word is dropped only when it equals the parameter's number. "3 Rated Speed Hz"
  // with 3 leaves Rated Speed Hz, which then gives units "Hz" and name "Rated Speed".
  if (!words.isEmpty() && words.first() == QString::number(number)) words.removeFirst();
  units.clear();
  // The size test keeps a name made of one unit word: "7 Hz" leaves name "Hz" and no units.
  if (words.size() > 1 && IsUnitWord(words.last())) units = words.takeLast();
  name = words.join(QLatin1Char(' '));
}

SetupComparison CompareSetupFile(const Form1Model& f, const QString& path) {
  const SetupFileCheck check = CheckSetupFile(f, path);
  SetupComparison comparison;
  comparison.error = check.error;
  if (!check.error.isEmpty()) return comparison;
  for (int p = 0; p < f.paramCount; ++p) {
    if (!IsPresentParam(f, p)) continue;
    ParamComparison row;
    row.number = p + 1;
    SplitParamName(CellText(f, p, ParamColumn::Name), row.number, row.name, row.units);
    row.governor = CellText(f, p, ParamColumn::Value).trimmed();
    // check.texts holds the file's value already rewritten by the Open checks, for example "120"
    // for "0120".
    row.file = check.texts[p];
    row.differs = !SameValue(row.governor, row.file);
    comparison.rows.push_back(row);
  }
  return comparison;
}

QString ComparisonSummary(const SetupComparison& comparison) {
  const int total = static_cast<int>(comparison.rows.size());
  const int differing = comparison.differing();
  // Totals count only present parameters: 38 rows with 3 differing give "3 of 38 parameters differ
  // from the file."
  if (differing == 0) return QStringLiteral("All %1 parameters are the same as in the file.").arg(total);
  return QStringLiteral("%1 of %2 parameters differ from the file.").arg(differing).arg(total);
}
