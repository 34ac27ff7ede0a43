/*
 * Fills a Form1Model with the test governor's state directly, with nothing sent over a link.
 * IdentifyTestGovernor lays out the grids, sets the identification fields and governorKey, marks
 * which parameters are present, and writes names, defaults and limits. It then fills the tuning
 * rows and last of all writes the Value cells through SetParamValueText. ValueText, MinimumText
 * and MaximumText serve both to fill the table and as the values tests expect, and ValueCells
 * reads the cells back.
 */
#include "test_governor.h"

#include <QFile>

#include "tool/model/form1_model.h"
#include "tool/model/governor_config.h"
#include "tool/model/grid_layout.h"
#include "tool/model/param_cells.h"
#include "tool/values/value_text.h"

namespace testgov {

namespace {

// Maps a parameter and column to its cell with ParamCell, so callers never handle grid
// coordinates.
void SetCell(Form1Model& f, int p, ParamColumn column, const QString& text) {
  const GridCell at = ParamCell(p, column);
  f.MSFlexGrid1.setTextMatrix(at.row, at.col, text);
}

// 1-based parameter numbers: 0 leaves a row empty, 7 names the absent parameter and 45 is past the
// 23 that exist.
constexpr int kTuningParams[Form1Model::kTuningRows] = {4, 2, 0, 7, 45, 22};

}  // namespace

// Most parameters show 10 times their number (index 4 shows "50"). Parameter 1 shows "60", and the
// two with narrow limits show values inside them.
QString ValueText(int p) {
  if (p == kAbsentParam) return QStringLiteral("-");
  if (p == 0) return QStringLiteral("60");
  if (p == kNarrowParam) return QStringLiteral("150");
  if (p == kRightBlockParam) return QStringLiteral("220");
  return QString::number(10 * (p + 1));
}

QString MinimumText(int p) {
  if (p == kAbsentParam) return QStringLiteral("-");
  if (p == kNarrowParam) return QStringLiteral("100");
  if (p == kRightBlockParam) return QStringLiteral("5");
  return QStringLiteral("0");
}

QString MaximumText(int p) {
  if (p == kAbsentParam) return QStringLiteral("-");
  if (p == kNarrowParam) return QStringLiteral("200");
  if (p == kRightBlockParam) return QStringLiteral("300");
  return QStringLiteral("1000");
}

void IdentifyTestGovernor(Form1Model& f) {
  LayoutGrids(f);
  f.txtrd_model_num = QStringLiteral("7630");
  f.txtrd_hardware_num = QStringLiteral("0");
  f.txtrd_version_num = QStringLiteral("33");
  f.txtrd_monitored_parms = QStringLiteral("10");
  f.txtrd_setup_parms = QStringLiteral("23");
  f.txtrd_menu_parms = QStringLiteral("19");
  f.txtrd_config_parms = QStringLiteral("5");
  f.governorKey = GovernorKey(f.txtrd_model_num, f.txtrd_hardware_num, f.txtrd_version_num);
  f.paramCount = kParamCount;
  f.monitoredCount = 10;
  f.configLoaded = true;
  f.governorLoaded = true;
  // Runs through kMaxParams inclusive, so every slot past the 23 parameters is cleared as well.
  for (int p = 0; p <= Form1Model::kMaxParams; ++p) {
    f.paramPresent[static_cast<size_t>(p)] = p < kParamCount && p != kAbsentParam;
  }
  for (int p = 0; p < kParamCount; ++p) {
    // The cell repeats the number before the name: index 4 becomes "5 Setting 5" and the absent
    // one becomes "7 -".
    const QString name = p == kAbsentParam ? QStringLiteral("%1 -").arg(p + 1)
                                           : QStringLiteral("%1 Setting %1").arg(p + 1);
    SetCell(f, p, ParamColumn::Name, name);
    SetCell(f, p, ParamColumn::Default, ValueText(p));
    SetCell(f, p, ParamColumn::Minimum, MinimumText(p));
    SetCell(f, p, ParamColumn::Maximum, MaximumText(p));
  }
  for (int t = 0; t < Form1Model::kTuningRows; ++t) {
    const int number = kTuningParams[t];
    f.tuningList[static_cast<size_t>(t)] = static_cast<int16_t>(number);
    // Only number 0 marks a row unused; rows naming 7 and 45 count as in use although neither is a
    // present parameter.
    f.tuningRowInUse[static_cast<size_t>(t)] = number > 0;
    f.MSFlexGrid3.setTextMatrix(t + 1, 0, number > 0 ? QStringLiteral("Setting %1").arg(number)
                                                     : QString());
  }
  f.rpmList.fill(0);
  f.rpmList[0] = 2;
  // Values are written last, once the presence flags, names and limits are all in place.
  for (int p = 0; p < kParamCount; ++p) SetParamValueText(f, p, ValueText(p));
}

QStringList ValueCells(Form1Model& f) {
  QStringList cells;
  for (int p = 0; p < f.paramCount; ++p) {
    GetParamValueText(f, p);
    cells.push_back(f.currentValueText);
  }
  return cells;
}

// A missing or unreadable file gives empty bytes, the same as an empty file.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace testgov
