/*
 * Helpers for the floating edit box: which keys it accepts, what each arrow key steps by, opening
 * it over a grid cell, and pairing an Enter press with its release. The box's position is summed
 * from the widths of earlier columns and the heights of earlier rows.
 */
#include "tool/ui/edit_box.h"

#include "tool/model/flex_grid.h"
#include "tool/values/param_limits.h"

namespace {

constexpr int kSelectAll = 1000;

}  // namespace

bool PassesCharacterFilter(int keyAscii) {
  // Only digits and backspace pass the filter.
  return (keyAscii >= '0' && keyAscii <= '9') || keyAscii == kKeyBackspace;
}

std::optional<int> ArrowStep(int keyCode) {
  switch (keyCode) {
    // Left and right step by 10, up and down by 1.
    case kKeyLeft: return -10;
    case kKeyUp: return 1;
    case kKeyRight: return 10;
    case kKeyDown: return -1;
    default: return std::nullopt;
  }
}

void OpenEditBox(EditBoxState& box, const FlexGrid& grid, int row, int col, int keyAscii) {
  // A character code above kOpenWithCellText, or a negative one, opens the box holding just that
  // character with the caret after it; otherwise the cell text is loaded and selected from its
  // start.
  if (keyAscii > kOpenWithCellText || keyAscii < 0) {
    box.text = QString(QChar(static_cast<char16_t>(keyAscii & 0xFFFF)));
    box.selStart = 1;
    box.selLength = 0;
  } else {
    box.text = grid.TextMatrix(row, col);
    box.selStart = 0;
    box.selLength = kSelectAll;
  }
  int cellLeft = 0;
  // For example, col 2 places the box at Left() + ColWidth(0) + ColWidth(1).
  for (int c = 0; c < col; ++c) cellLeft += grid.ColWidth(c);
  int cellTop = 0;
  for (int r = 0; r < row; ++r) cellTop += grid.RowHeight(r);
  box.left = grid.Left() + cellLeft;
  box.top = grid.Top() + cellTop;
  box.width = grid.ColWidth(col);
  box.height = grid.RowHeight(row);
  box.visible = true;
  // Clearing the flag makes an Enter still held from the grid unable to commit.
  box.enterDown = false;
}

void NoteEnterDown(EditBoxState& box, int keyCode) {
  if (keyCode == kKeyEnter && box.visible) box.enterDown = true;
}

bool TakeEnterRelease(EditBoxState& box, int keyCode) {
  if (keyCode != kKeyEnter || !box.visible || !box.enterDown) return false;
  box.enterDown = false;
  return true;
}

std::optional<int64_t> BoxNumber(EditBoxState& box, const QString& cellText) {
  // The box itself is changed: text without a number is replaced by the cell's text before
  // reading.
  if (!TypedWholeNumber(box.text)) box.text = cellText;
  return TypedWholeNumber(box.text);
}
