/*
 * Switches monitoring on and off by setting autoReadOn and the button and label captions. It also
 * toggles the parameter table between its Min/Max and status layouts. The tick's status poll reads
 * autoReadOn; only switching off darkens the lamp.
 */
#include "tool/model/monitoring.h"

#include "tool/model/form1_model.h"
#include "tool/model/grid_layout.h"
#include "tool/model/rpm_boxes.h"

void cmdStartStopMonitoring_Click(Form1Model& f) {
  if (f.autoReadOn) {
    SwitchMonitoringOff(f);
    return;
  }
  f.autoReadOn = true;
  f.cmdStartStopMonitoring.caption = QStringLiteral("STOP Monitoring");
  f.Label9.caption = QStringLiteral("Auto Read is ON");
  f.markChanged();
}

void SwitchMonitoringOff(Form1Model& f) {
  f.autoReadOn = false;
  f.cmdStartStopMonitoring.caption = QStringLiteral("START Monitoring");
  f.Label9.caption = QStringLiteral("Auto Read is OFF");
  f.Shape1.fillColor = kLampDark;
  f.markChanged();
}

void Command1_Click(Form1Model& f) {
  if (f.minMaxShown) {
    ShowStatusColumns(f);
  } else {
    ShowMinMaxColumns(f);
  }
  rpm_update(f);
}

void ShowLiveStatus(Form1Model& f) {
  // Command1_Click flips the layout, so it is called only while Min/Max is shown.
  if (f.minMaxShown) Command1_Click(f);
  if (!f.autoReadOn) cmdStartStopMonitoring_Click(f);
}
