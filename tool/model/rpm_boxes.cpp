/*
 * Fills and places the rpm boxes that sit over the parameter table. Parameter 1's Value cell gives
 * the pulses per revolution, and each rpmList entry names the parameter whose hertz value its box
 * converts. Parameters 1 to 20 sit in the grid's first block (Value column 1) and 21 to 40 in the
 * second (column 7), and each box is placed beside its block. Check1 switches the boxes on and
 * off, and a version number above 30 removes Check1, which hides every box.
 */
#include "tool/model/rpm_boxes.h"

#include <limits>
#include <optional>

#include "tool/model/form1_model.h"
#include "tool/values/number_format.h"
#include "tool/values/rpm_conversion.h"

namespace {

constexpr double kHighestVersionWithRpm = 30;
constexpr int kBlockRows = 20;
constexpr int kFirstValueCol = 1;
constexpr int kSecondValueCol = 7;

// Offsets from the grid's left edge to the rpm boxes, in twips.
constexpr int kFirstBlockBoxLeft = 2810;              // 2100 + 810 - 100
constexpr int kSecondBlockBoxLeftMinMax = 8350;       // 200 + 4200 + 3240 + 810 - 100
constexpr int kSecondBlockBoxLeftStatus = 6730;       // 200 + 4200 + 1620 + 810 - 100
constexpr int kBoxExtraWidth = 200;

// The whole number a cell holds, if it holds one that fits 32 bits.
std::optional<int32_t> WholeNumber(const QString& text) {
  // Text outside the 32-bit range, or text WholeNumberIn does not accept, gives nothing, so the
  // narrowing below cannot overflow.
  const std::optional<int64_t> value =
      WholeNumberIn(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  if (!value) return std::nullopt;
  return static_cast<int32_t>(*value);
}

void HideAllBoxes(Form1Model& f) {
  for (TextBoxState& box : f.txt_rpm) box.visible = false;
}

// The Value cell that rpm entry e (a 1-based parameter number) takes its hertz from.
QString SourceText(const Form1Model& f, int e) {
  // Entry 23, for example, reads row 3, column 7.
  return e <= kBlockRows ? f.MSFlexGrid1.TextMatrix(e, kFirstValueCol)
                         : f.MSFlexGrid1.TextMatrix(e - kBlockRows, kSecondValueCol);
}

void UpdateCheck1(Form1Model& f) {
  const std::optional<double> version = NumericValue(f.txtrd_version_num);
  if (!version) return;
  if (*version > kHighestVersionWithRpm) {
    f.Check1.value = 0;
    f.Check1.enabled = false;
    f.Check1.visible = false;
  } else if (!f.Check1.enabled) {
    f.Check1.value = 1;
    f.Check1.enabled = true;
    f.Check1.visible = true;
  }
}

void PlaceBox(const Form1Model& f, TextBoxState& box, int e) {
  const FlexGrid& grid = f.MSFlexGrid1;
  const int rowHeight = grid.RowHeight(1);
  const int blockRow = e <= kBlockRows ? e : e - kBlockRows;
  int offset = kFirstBlockBoxLeft;
  if (e > kBlockRows) offset = f.minMaxShown ? kSecondBlockBoxLeftMinMax : kSecondBlockBoxLeftStatus;
  box.left = grid.Left() + offset;
  // Row 0 is the header, so parameter 1 (or 21) lands one row height below the grid's top.
  box.top = grid.Top() + rowHeight * blockRow;
  box.width = grid.ColWidth(kFirstValueCol) + kBoxExtraWidth;
  box.height = rowHeight;
  box.visible = true;
}

}  // namespace

void rpm_update(Form1Model& f) {
  const std::optional<int32_t> pulses = WholeNumber(f.MSFlexGrid1.TextMatrix(1, kFirstValueCol));
  if (!pulses) return;
  // The model is marked changed once parameter 1 holds a number, even when every box is then
  // hidden.
  f.markChanged();
  if (*pulses < 1) {
    f.Check1.visible = false;
    f.Check1.enabled = false;
    HideAllBoxes(f);
    return;
  }

  std::array<bool, Form1Model::kRpmBoxes> shown{};
  for (int i = 0; i < Form1Model::kRpmBoxes; ++i) {
    const int e = f.rpmList[static_cast<size_t>(i)];
    // A zero or negative entry has no parameter; its box keeps its old text and is hidden below
    // because shown stays false.
    if (e <= 0) continue;
    const std::optional<int32_t> hz = WholeNumber(SourceText(f, e));
    TextBoxState& box = f.txt_rpm[static_cast<size_t>(i)];
    if (!hz) {
      box.text.clear();
      continue;
    }
    box.text = RpmText(RpmFromHz(*hz, *pulses));
    shown[static_cast<size_t>(i)] = true;
  }

  UpdateCheck1(f);
  // The texts are computed before this check, so they are current even while Check1 hides the
  // boxes.
  if (f.Check1.value != 1) {
    HideAllBoxes(f);
    return;
  }
  for (int i = 0; i < Form1Model::kRpmBoxes; ++i) {
    TextBoxState& box = f.txt_rpm[static_cast<size_t>(i)];
    if (shown[static_cast<size_t>(i)]) {
      PlaceBox(f, box, f.rpmList[static_cast<size_t>(i)]);
    } else {
      box.visible = false;
    }
  }
}
