/*
 * Reads the model's status grid, where column 0 holds names and column 1 value texts, starting at
 * row 1. The units of each row come from statusUnits at the same index.
 */
#include "tool/cli/status_rows.h"

#include "tool/model/form1_model.h"

namespace {

int RowCount(const Form1Model& f) {
  // Capped at kMaxMonitored, so rows beyond that bound are never read even when the governor
  // reports more.
  return f.monitoredCount < Form1Model::kMaxMonitored ? f.monitoredCount : Form1Model::kMaxMonitored;
}

}  // namespace

QStringList StatusColumnNames(const Form1Model& f) {
  QStringList names;
  for (int i = 0; i < RowCount(f); ++i) {
    const QString name = f.MSFlexGrid2.TextMatrix(i + 1, 0).trimmed();
    const QString& units = f.statusUnits[static_cast<size_t>(i)];
    names << (units.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, units));
  }
  return names;
}

QStringList StatusValues(const Form1Model& f) {
  QStringList values;
  for (int i = 0; i < RowCount(f); ++i) {
    QString text = f.MSFlexGrid2.TextMatrix(i + 1, 1);
    // Example: "12.5 rpm" with units "rpm" becomes "12.5". With empty units the suffix is a lone
    // blank, which trimming removes anyway.
    const QString suffix = QLatin1Char(' ') + f.statusUnits[static_cast<size_t>(i)];
    if (text.endsWith(suffix)) text.chop(suffix.size());
    values << text.trimmed();
  }
  return values;
}
