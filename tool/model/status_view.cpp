/*
 * Turns raw status registers into the text of MSFlexGrid2's value column and marks those values
 * live or stale by their colour. StatusValueText scales each value by its row's format code, and
 * HandleStatusValues applies it to the link's latest data. MarkStatusValuesStale and
 * StatusValuesStale use the stale colour as the only record that a poll failed.
 */
#include "tool/model/status_view.h"

#include "control/ostrel.h"
#include "tool/model/form1_model.h"
#include "tool/values/number_format.h"

namespace {

constexpr int kFirstPerCentFormat = 4;
constexpr int kPerCentFormatBase = 100;
constexpr double kRawSpan = 1024.0;
constexpr int32_t kUnsignedWrap = 65536;

// The actuator voltage of the 7710: (512 - r) x 0.000725 + 2.5 volts.
constexpr int kActuatorMidpoint = 512;
constexpr double kActuatorVoltsPerStep = 0.000725;
constexpr double kActuatorVoltsAtMidpoint = 2.5;

QString PatternForDecimals(int decimals) {
  switch (decimals) {
    case 1: return QStringLiteral("###0.0");
    case 2: return QStringLiteral("##0.00");
    case 3: return QStringLiteral("#0.000");
    default: return QStringLiteral("####0");
  }
}

QString WithUnits(const QString& value, const QString& units) {
  return value + QLatin1Char(' ') + units;
}

}  // namespace

QString StatusValueText(const QString& governorKey, int row, int16_t reg, const StatusScale& scale) {
  if (governorKey == QLatin1String(kActuatorVoltageGovernorKey) && row == kActuatorVoltageRow) {
    // Register 500 gives (512 - 500) x 0.000725 + 2.5 = 2.5087, shown as "2.509" followed by the
    // row's units.
    const double volts = (kActuatorMidpoint - reg) * kActuatorVoltsPerStep + kActuatorVoltsAtMidpoint;
    return WithUnits(FormatNumber(volts, PatternForDecimals(3)), scale.units);
  }
  const bool perCent = scale.format >= kFirstPerCentFormat;
  // The decimals; a negative count marks a signed register.
  const int decimals = perCent ? scale.format - kPerCentFormatBase : scale.format;
  int32_t raw = reg;
  // Unsigned rows read the 16-bit register as 0..65535, so a register of -1 becomes 65535.
  if (decimals >= 0 && raw < 0) raw += kUnsignedWrap;
  double value = 0;
  if (perCent) {
    if (scale.high == 0) return WithUnits(QStringLiteral("-"), scale.units);
    value = raw / scale.high * 100.0;
  } else {
    // Low 0 and high 2048 give a factor of 2, so raw 100 shows as 200; equal limits show the raw
    // value.
    const double factor = scale.low == scale.high ? 1.0 : (scale.high - scale.low) / kRawSpan;
    value = raw * factor;
  }
  return WithUnits(FormatNumber(value, PatternForDecimals(decimals)), scale.units);
}

void HandleStatusValues(Form1Model& f) {
  if (f.configMissing || f.Ostrel1 == nullptr) return;
  for (int i = 0; i < f.monitoredCount && i < Form1Model::kMaxMonitored; ++i) {
    const auto row = static_cast<size_t>(i);
    const StatusScale scale{f.statusLow[row], f.statusHigh[row], f.statusFormat[row], f.statusUnits[row]};
    f.MSFlexGrid2.setTextMatrix(i + 1, 1, StatusValueText(f.governorKey, i, f.Ostrel1->Data(i), scale));
    f.MSFlexGrid2.setCellForeColor(i + 1, 1, kLiveStatusColor);
  }
  f.markChanged();
}

void MarkStatusValuesStale(Form1Model& f) {
  // Row 0 is the header; rows 1 and up are greyed whether or not they hold values.
  for (int row = 1; row < f.MSFlexGrid2.Rows(); ++row) f.MSFlexGrid2.setCellForeColor(row, 1, kStaleStatusColor);
  f.markChanged();
}

bool StatusValuesStale(const Form1Model& f) {
  // Only the first value cell is looked at, and a grid with no row below the header is never
  // stale.
  return f.MSFlexGrid2.Rows() > 1 && f.MSFlexGrid2.CellForeColor(1, 1) == kStaleStatusColor;
}
