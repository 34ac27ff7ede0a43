// Monitoring ("Auto Read") with its lamp, and the button that switches the parameter table
// between its Min/Max layout and the status layout.
#pragma once

#include <cstdint>

class Form1Model;

// Fill colours of the monitoring lamp Shape1 (0xBBGGRR): dark while off, blinking while polling.
inline constexpr uint32_t kLampDark = 0x000000;
inline constexpr uint32_t kLampLit = 0xFFFFFF;

// Monitoring on ("STOP Monitoring", "Auto Read is ON") or off.
void cmdStartStopMonitoring_Click(Form1Model& f);

// Monitoring off: "START Monitoring", "Auto Read is OFF", the lamp dark. Also what opening the
// chart recorder and starting Write All do to monitoring.
void SwitchMonitoringOff(Form1Model& f);

// "View Status" / "View Min/Max": the table's layout toggles and the rpm boxes follow. Showing
// the status layout does not start monitoring.
void Command1_Click(Form1Model& f);

// What a technician does to watch the governor live: the status layout on show and monitoring on
// (each only if it is not so already).
void ShowLiveStatus(Form1Model& f);
