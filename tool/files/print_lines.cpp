/*
 * Builds the printable setup data: a heading from the identification text boxes, an empty line,
 * then each parameter's Name cell joined to its current value text.
 */
#include "tool/files/print_lines.h"

#include "tool/model/form1_model.h"
#include "tool/model/param_cells.h"
#include "tool/values/value_text.h"

QStringList PrintLines(Form1Model& f) {
  QStringList lines;
  lines.push_back(QStringLiteral("TLV-") + f.txtrd_model_num + QLatin1Char('-') +
                  f.txtrd_hardware_num + QStringLiteral(" firmware rev. ") + f.txtrd_version_num);
  lines.push_back(QString());
  for (int p = 0; p < f.paramCount; ++p) {
    const GridCell name = ParamCell(p, ParamColumn::Name);
    // GetParamValueText leaves its result in f.currentValueText, so it has to run before that
    // parameter's line is built.
    GetParamValueText(f, p);
    lines.push_back(f.MSFlexGrid1.TextMatrix(name.row, name.col) + QStringLiteral(" = ") +
                    f.currentValueText);
  }
  return lines;
}
