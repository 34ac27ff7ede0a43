// The status view: the monitored values (request code 4, registers 40101 and up) scaled,
// formatted and followed by their units in MSFlexGrid2, column 1.
#pragma once

#include <QString>
#include <cstdint>

class Form1Model;

// How one status row is shown, from the configuration database.
struct StatusScale {
  double low = 0;
  double high = 0;
  int16_t format = 0;  // below 4: scaled by (high - low) / 1024; 4 and up: per cent of high
  QString units;
};

// The governor whose fourth status row is an actuator voltage with its own formula.
inline constexpr const char* kActuatorVoltageGovernorKey = "771000000";
inline constexpr int kActuatorVoltageRow = 3;

// Text of status row `row` for register value `reg`: the value scaled and formatted by the row's
// format code, a blank and the units. A per-cent row whose reference (high) is 0 shows "-".
QString StatusValueText(const QString& governorKey, int row, int16_t reg, const StatusScale& scale);

// Colours of the status values: live, and stale (kept on show, greyed) after a failed poll.
inline constexpr uint32_t kLiveStatusColor = 0x000000;
inline constexpr uint32_t kStaleStatusColor = 0xA0A0A0;

// Fills the status rows 1..monitoredCount from the values read, shown live; nothing while
// configMissing.
void HandleStatusValues(Form1Model& f);

// A status poll failed or went unanswered: the values on show are no longer the governor's
// present ones and are greyed until the next answer fills them.
void MarkStatusValuesStale(Form1Model& f);

// True while the status values on show are greyed as stale.
bool StatusValuesStale(const Form1Model& f);
