#include "tool/model/parameter_blocks.h"

#include "control/ostrel.h"
#include "tool/model/edit_rules.h"
#include "tool/model/form1_model.h"
#include "tool/model/param_cells.h"
#include "tool/model/rpm_boxes.h"
#include "tool/values/value_text.h"

namespace {

bool CanFill(const Form1Model& f) { return !f.configMissing && f.Ostrel1 != nullptr; }

bool Present(const Form1Model& f, int p) { return f.paramPresent[static_cast<size_t>(p)]; }

void FillValue(Form1Model& f, int p, int16_t reg) {
  // A value read before a queued write of the same parameter is older than the edited cell; the
  // write sends the cell, and the read-back queued after it shows what the governor took.
  if (ParamWriteQueued(f, p)) return;
  SetParamValueText(f, p, RegisterToValueText(f.governorKey, p, Present(f, p), reg));
}

// A block of raw register texts into one of the limit columns.
void FillLimitColumn(Form1Model& f, ParamColumn column) {
  if (!CanFill(f)) return;
  for (int p = 0; p < f.paramCount; ++p) {
    const GridCell at = ParamCell(p, column);
    const QString text = Present(f, p) ? QString::number(f.Ostrel1->Data(p)) : QStringLiteral("-");
    f.MSFlexGrid1.setTextMatrix(at.row, at.col, text);
  }
  f.markChanged();
}

}  // namespace

void HandleParameterValues(Form1Model& f) {
  if (!CanFill(f)) return;
  for (int p = 0; p < f.paramCount; ++p) FillValue(f, p, f.Ostrel1->Data(p));
  rpm_update(f);
  f.markChanged();
}

void HandleSingleValue(Form1Model& f) {
  if (!CanFill(f)) return;
  const int p = f.RequestArg;
  if (p < 0 || p >= f.paramCount) return;
  FillValue(f, p, f.Ostrel1->Data(0));
  rpm_update(f);
  f.markChanged();
}

void HandleDefaults(Form1Model& f) { FillLimitColumn(f, ParamColumn::Default); }
void HandleMinimums(Form1Model& f) { FillLimitColumn(f, ParamColumn::Minimum); }
void HandleMaximums(Form1Model& f) { FillLimitColumn(f, ParamColumn::Maximum); }
