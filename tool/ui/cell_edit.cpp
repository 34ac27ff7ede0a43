/*
 * Event handlers that link the parameter grid, the floating txt_edit box and the function code box
 * to the request queue. GridEditState carries the edited parameter, the last clicked one and the
 * box's state between events. Values pass through PlaceLimitedValue, which writes both the box and
 * the Value cell, before any write is queued. Every request goes through QueueTransmit, whose
 * false result means the full queue refused it. Several handlers do nothing while writeAllActive
 * is set.
 */
#include "tool/ui/cell_edit.h"

#include <algorithm>
#include <initializer_list>

#include "tool/link/link_requests.h"
#include "tool/model/edit_rules.h"
#include "tool/model/form1_model.h"
#include "tool/model/param_cells.h"
#include "tool/model/rpm_boxes.h"
#include "tool/ui/edit_box.h"
#include "tool/values/param_limits.h"

namespace {

// Requests in order; stops at the first one the full queue refuses (it has said so already).
void QueueInOrder(Form1Model& f, std::initializer_list<RingEntry> entries) {
  for (const RingEntry& entry : entries) {
    // Later entries are dropped, so no read-back runs without the ones queued before it.
    if (!QueueTransmit(f, entry.ParamIndex, entry.RequestCode)) return;
  }
}

// Limits the box's number (or the cell's, when the box holds none) like a typed value, and puts
// it into the box and into the parameter's Value cell. False when neither holds a number.
bool PlaceLimitedValue(Form1Model& f, GridEditState& s, int step) {
  const int p = s.editParamIndex;
  // BoxNumber replaces the box text with the cell's when the box holds no number.
  const std::optional<int64_t> typed = BoxNumber(s.txt_edit, ValueCellText(f, p));
  if (!typed) return false;
  // The arrow step is added before limiting, so a stepped value passes the same limits a typed one
  // does.
  s.txt_edit.text = QString::number(LimitTypedValue(*typed + step, LimitsOf(f, p)));
  SetParamValueText(f, p, s.txt_edit.text);
  return true;
}

}  // namespace

void GridEdit(Form1Model& f, GridEditState& s, int row, int col, int keyAscii) {
  const int p = ParamIndexFromCell(f, row, col);
  if (!IsPresentParam(f, p)) return;
  // Later handlers use this index, not the grid's selection, which may move while the box is open.
  s.editParamIndex = static_cast<int16_t>(p);
  OpenEditBox(s.txt_edit, f.MSFlexGrid1, row, col, keyAscii);
  f.markChanged();
}

void MSFlexGrid1_Click(Form1Model& f, GridEditState& s, int row, int col) {
  if (f.writeAllActive) return;
  const int p = ParamIndexFromCell(f, row, col);
  // Clicking the same parameter again sends nothing until Form_Click or a click on another
  // parameter changes lastClickedParam.
  if (!IsPresentParam(f, p) || p == s.lastClickedParam) return;
  s.lastClickedParam = static_cast<int16_t>(p);
  QueueTransmit(f, static_cast<int16_t>(p), kReadSingleValue);
}

void MSFlexGrid1_DblClick(Form1Model& f, GridEditState& s, int row, int col) {
  if (f.writeAllActive) return;
  GridEdit(f, s, row, col, kOpenWithCellText);
}

void MSFlexGrid1_KeyDown(Form1Model& f, GridEditState& s, int row, int col, int keyCode) {
  if (keyCode == kKeyEnter) GridEdit(f, s, row, col, kOpenWithCellText);
}

void MSFlexGrid1_LeaveCell(Form1Model& f, GridEditState& s) {
  if (!s.txt_edit.visible) return;
  if (PlaceLimitedValue(f, s, 0)) rpm_update(f);
  s.txt_edit.visible = false;
  f.markChanged();
}

void txt_edit_KeyDown(Form1Model& f, GridEditState& s, int keyCode) {
  // Only an Enter that went down in the box commits at its release, so the Enter that opened the
  // box from the grid does not commit when it is let go.
  NoteEnterDown(s.txt_edit, keyCode);
  const std::optional<int> step = ArrowStep(keyCode);
  if (!step || !s.txt_edit.visible) return;
  if (PlaceLimitedValue(f, s, *step)) rpm_update(f);
  f.markChanged();
}

void txt_edit_KeyUp(Form1Model& f, GridEditState& s, int keyCode) {
  // A single write in the middle of Write All would count as one of its writes.
  if (!TakeEnterRelease(s.txt_edit, keyCode) || f.writeAllActive) return;
  if (!PlaceLimitedValue(f, s, 0)) return;
  const int16_t p = s.editParamIndex;
  // If the queue refuses the write, no read-back is queued and rpm_update is not run.
  if (!QueueTransmit(f, p, kWriteParameter)) return;
  rpm_update(f);
  // The read-back uses parameter index 0 and asks for values, defaults, minimums and maximums in
  // that order when limit blocks exist.
  if (HasLimitBlocks(f)) {
    QueueInOrder(f, {{0, kReadParameterValues}, {0, kReadDefaults}, {0, kReadMinimums},
                     {0, kReadMaximums}});
  } else {
    QueueInOrder(f, {{0, kReadParameterValues}});
  }
  f.markChanged();
}

void txt_edit_LostFocus(Form1Model& f, GridEditState& s) {
  if (!s.txt_edit.visible) return;
  s.txt_edit.visible = false;
  // Reading the single value back puts the governor's value in the cell, discarding the edit.
  QueueTransmit(f, s.editParamIndex, kReadSingleValue);
  f.markChanged();
}

void Form_Click(GridEditState& s) { s.lastClickedParam = -1; }

void txtFunctionCode_Click(Form1Model& f) { QueueTransmit(f, 0, kReadFunctionCode); }

void txtFunctionCode_KeyUp(Form1Model& f, int keyCode) {
  if (keyCode != kKeyEnter || f.writeAllActive) return;
  const std::optional<int64_t> code = TypedWholeNumber(f.txtFunctionCode.text);
  // For example, "abc" becomes 0; a number outside the typed range is clamped to its nearer end.
  f.txtFunctionCode.text =
      QString::number(code ? std::clamp(*code, kLowestTypedValue, kHighestTypedValue) : 0);
  QueueTransmit(f, 0, kWriteFunctionCode);
  f.markChanged();
}
