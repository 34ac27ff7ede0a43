/*
 * Drives txt_edit_tuning over MSFlexGrid3. Opening the box records the tuning row in
 * editTuningRow, and both the arrow keys and Enter pass through LimitTuningBox. On Enter the value
 * goes to the tuning grid, then the main table, then the governor, in that order. Each handler
 * maps the row to its parameter again, so a row whose parameter is gone is ignored.
 */
#include "tool/ui/tuning_edit.h"

#include "tool/link/link_requests.h"
#include "tool/model/edit_rules.h"
#include "tool/model/form1_model.h"
#include "tool/model/param_cells.h"
#include "tool/model/rpm_boxes.h"
#include "tool/ui/edit_box.h"
#include "tool/values/param_limits.h"
#include "tool/values/value_text.h"

namespace {

constexpr int kTuningValueCol = 1;

// The box's number (or the row's, when the box holds none) stepped and limited like a typed
// value of parameter q, put into the box. False when neither holds a number.
bool LimitTuningBox(Form1Model& f, GridEditState& s, int q, int step) {
  // Tuning rows start at grid row 1, hence the +1; the row's text is the fallback when the box
  // holds no number.
  const QString rowText = f.MSFlexGrid3.TextMatrix(s.editTuningRow + 1, kTuningValueCol);
  const std::optional<int64_t> typed = BoxNumber(s.txt_edit_tuning, rowText);
  if (!typed) return false;
  // For example, box "120" with Up (+1) gives 121, which is then limited to the typed range and
  // the parameter's limits before it replaces the box text.
  s.txt_edit_tuning.text = QString::number(LimitTypedValue(*typed + step, LimitsOf(f, q)));
  return true;
}

}  // namespace

int TuningParamIndex(const Form1Model& f, int t) {
  if (t < 0 || t >= Form1Model::kTuningRows || !f.tuningRowInUse[static_cast<size_t>(t)]) {
    return -1;
  }
  // tuningList holds 1-based parameter numbers, so an entry of 0 gives -1, which IsPresentParam
  // rejects.
  const int q = f.tuningList[static_cast<size_t>(t)] - 1;
  return IsPresentParam(f, q) ? q : -1;
}

void GridEditTuning(Form1Model& f, GridEditState& s, int row, int col, int keyAscii) {
  const int t = TuningRowFromCell(row, col);
  if (TuningParamIndex(f, t) == -1) return;
  s.editTuningRow = static_cast<int16_t>(t);
  OpenEditBox(s.txt_edit_tuning, f.MSFlexGrid3, row, col, keyAscii);
  f.markChanged();
}

void MSFlexGrid3_Click(Form1Model& f, GridEditState& s, int row, int col) {
  if (f.writeAllActive) return;
  const int q = TuningParamIndex(f, TuningRowFromCell(row, col));
  // Clicking the same parameter again sends no second read until some other parameter has been
  // clicked.
  if (q == -1 || q == s.lastClickedParam) return;
  s.lastClickedParam = static_cast<int16_t>(q);
  QueueTransmit(f, static_cast<int16_t>(q), kReadSingleValue);
}

void MSFlexGrid3_DblClick(Form1Model& f, GridEditState& s, int row, int col) {
  if (f.writeAllActive) return;
  GridEditTuning(f, s, row, col, kOpenWithCellText);
}

void txt_edit_tuning_KeyDown(Form1Model& f, GridEditState& s, int keyCode) {
  NoteEnterDown(s.txt_edit_tuning, keyCode);
  const std::optional<int> step = ArrowStep(keyCode);
  // Enter is noted on every key-down; stepping happens only for arrow keys while the box is open.
  if (!step || !s.txt_edit_tuning.visible) return;
  const int q = TuningParamIndex(f, s.editTuningRow);
  if (q == -1) return;
  // When neither the box nor the row holds a number, the text is left unchanged but the change is
  // still marked.
  LimitTuningBox(f, s, q, *step);
  f.markChanged();
}

void txt_edit_tuning_KeyUp(Form1Model& f, GridEditState& s, int keyCode) {
  // A single write in the middle of Write All would count as one of its writes.
  if (!TakeEnterRelease(s.txt_edit_tuning, keyCode) || f.writeAllActive) return;
  const int q = TuningParamIndex(f, s.editTuningRow);
  // A step of 0 still limits the value, so an out-of-range typed value is clamped before it is
  // stored or sent.
  if (q == -1 || !LimitTuningBox(f, s, q, 0)) return;
  // SetParamValueText then writes the table cell and rebuilds the whole tuning mirror from the
  // table, before the write is queued.
  f.MSFlexGrid3.setTextMatrix(s.editTuningRow + 1, kTuningValueCol, s.txt_edit_tuning.text);
  SetParamValueText(f, q, s.txt_edit_tuning.text);
  QueueTransmit(f, static_cast<int16_t>(q), kWriteParameter);
  rpm_update(f);
  f.markChanged();
}

void txt_edit_tuning_LostFocus(Form1Model& f, GridEditState& s) {
  if (!s.txt_edit_tuning.visible) return;
  // The box is only hidden: its text stays, and nothing is written.
  s.txt_edit_tuning.visible = false;
  f.markChanged();
}
