// State of the chart recorder view and the speed log that the main window's model keeps in
// addition to the log file name and counters it already holds (mpuFileName, mpuLoggingOn,
// mpuSamplesTotal, mpuLinesInFile).
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "tool/chart/chart_filter.h"
#include "tool/chart/speed_log.h"
#include "tool/chart/strip_chart.h"
#include "tool/model/control_state.h"

struct ChartRecorderState {
  ChartRecorderState();

  StripChart Strip1;

  // Option groups: the selected index, -1 while none is selected.
  int opt_filter = -1;            // 0..7, see FilterWeight
  int opt_horizontal_scale = 2;   // 0..4: 60, 30, 20, 10, 5 seconds
  int opt_vertical_scale = 0;     // 0 bottom..top, 1 +/- 10% of middle, 2 0 to 12000 Hz

  QString txtVerticalScaleBottom = QStringLiteral("0");
  QString txtVerticalScaleTop = QStringLiteral("6000");
  QString txtVerticalScaleMiddle = QStringLiteral("1000");
  ControlState lblVerticalUnitsFull{.caption = QStringLiteral("Hz")};
  ControlState lblVerticalUnitsMiddle{.caption = QStringLiteral("Hz")};
  ControlState lblSpeedAverage{.caption = QStringLiteral("Hertz Average")};
  QString Text2;  // newest filtered sample

  // Limit detection on or off.
  CheckBoxState Check2{.caption = QStringLiteral("Detect when Speed exceeds Vertical Scale Limits")};
  // "Pause Chart" / "Continue": stops and restarts the trace.
  ControlState Command4{.caption = QStringLiteral("Pause Chart")};
  // How full the speed log is, in percent of the samples it may hold.
  ProgressBarState ProgressBar1{.visible = true};
  ControlState lblDataFileFull{.visible = false, .caption = QStringLiteral("The Data File is FULL")};

  bool chartPaused = false;
  bool limitExceeded = false;  // a sample left the vertical limits since the last "Reset Detect"
  ChartSamples chartSamples{};
  double chartFilterState = 0.0;
  int16_t mpuFileIndex = 0;
  SpeedLogLimits logLimits;
};
