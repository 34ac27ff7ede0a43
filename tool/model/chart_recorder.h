// The chart recorder view: opening it, the vertical scale, the handling of each chart block
// (filter, limit detection, speed log, trace) and the view's buttons and options.
#pragma once

#include <QString>

#include "tool/chart/chart_filter.h"

class Form1Model;

// Message when a block cannot be written to the speed log; logging stops with it.
QString SpeedLogWriteFailedText(const QString& path, const QString& reason);
inline constexpr const char* kDriveFullText = "Drive Full";

// View > Recorder and "View Chart": logging restarts at file 00, monitoring goes off, the chart
// frames replace the parameter frames, the units follow the governor, the scale is applied, the
// trace starts empty and the tuning view is refreshed. Timer1 keeps its state.
void ShowChartRecorder(Form1Model& f);

// Sets the chart's vertical limits from the selected scale option and its boxes.
void ApplyVerticalScale(Form1Model& f);

// The answer to the chart poll (request code 5): the 30 registers Ostrel1 holds.
void ProcessChartSamples(Form1Model& f);
// One chart block: nothing while the configuration is missing or the chart is paused; otherwise
// the samples are filtered, checked against the limits (when "Detect" is checked), the newest
// is shown, the block is logged (while logging is on) and appended to the trace.
void ProcessChartBlock(Form1Model& f, const ChartRegisters& registers);

// Timer1's warning colour: red on every other tick while a sample has left the limits.
void ShowChartWarning(Form1Model& f);

// Buttons and options of the view. Indexes outside an option group are ignored.
void btnViewChartToggle_Click(Form1Model& f, int index);
void opt_filter_Click(Form1Model& f, int index);
void opt_horizontal_scale_Click(Form1Model& f, int index);
void opt_vertical_scale_Click(Form1Model& f, int index);
// Click on, or Enter in, the bottom or top box: option 0, then the scale.
void txtVerticalScaleFull_Commit(Form1Model& f);
// Click on, or Enter in, the middle box: option 1, then the scale.
void txtVerticalScaleMiddle_Commit(Form1Model& f);
void Command4_Click(Form1Model& f);  // "Pause Chart" / "Continue"
void Command2_Click(Form1Model& f);  // "Reset Detect"
void cmdMpuFileReset_Click(Form1Model& f);  // "Data Reset"
// "Data File =": the name chosen in the save dialog; an empty name (dialog cancelled) changes
// nothing.
void cmdMpuFileName_Chosen(Form1Model& f, const QString& chosen);
