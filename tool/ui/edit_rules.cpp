/*
 * Shared editor checks: a parameter counts as present only when its index is below paramCount and
 * kMaxParams and its paramPresent flag is set. ValueCellText reads the cell through
 * GetParamValueText, so it also overwrites f.currentValueText.
 */
#include "tool/ui/edit_rules.h"

#include "tool/model/form1_model.h"
#include "tool/ui/value_text.h"

bool IsPresentParam(const Form1Model& f, int p) {
  return p >= 0 && p < f.paramCount && p < Form1Model::kMaxParams &&
         f.paramPresent[static_cast<size_t>(p)];
}

QString ValueCellText(Form1Model& f, int p) {
  GetParamValueText(f, p);
  return f.currentValueText;
}

bool HasLimitBlocks(const Form1Model& f) {
  return f.governorKey != QLatin1String(kOffsetGovernorKey) &&
         f.governorKey != QLatin1String("771000000");
}
