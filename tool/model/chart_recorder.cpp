/*
 * Runs the chart recorder view. Each block of chart registers is filtered, checked against limits,
 * shown on Strip1 and, while logging is on, appended to a numbered series of log files. The button
 * and option handlers change the state in f.chart and mark the model changed. ShowChartRecorder
 * stops Timer1 while it switches views and restarts it only if it was running.
 */
#include "tool/model/chart_recorder.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <array>

#include "control/ostrel.h"
#include "tool/chart/vertical_scale.h"
#include "tool/model/form1_model.h"
#include "tool/model/monitoring.h"
#include "tool/model/param_cells.h"
#include "tool/model/parameter_view.h"
#include "tool/values/number_format.h"

namespace {

constexpr std::array<int16_t, 5> kHorizontalSpans = {6000, 3000, 2000, 1000, 500};
constexpr int kFilterOptions = 8;
constexpr int kVerticalOptions = 3;
constexpr int16_t kGridDivisions = 10;
constexpr double kRpmUnitsFromSoftware = 31;
constexpr double kFullProgress = 100.0;

struct UnitCaptions {
  const char* units;
  const char* average;
  const char* chart;
};
constexpr UnitCaptions kRpmCaptions = {"RPM", "RPM Average", "Engine RPM"};
constexpr UnitCaptions kHertzCaptions = {"Hz", "Hertz Average", "Frequency in Hertz"};

// A new series of `name` starts at its lowest free number: a log that holds data is kept.
void StartLogSeries(Form1Model& f, const QString& name) {
  // The number is kept in chart.mpuFileIndex, so the rollover in LogChartBlock continues the
  // series from it.
  const int index = NextFreeLogIndex(name, 0);
  f.mpuFileName = NumberedLogFileName(name, index);
  f.txt_filename_mpu_data.text = f.mpuFileName;
  f.mpuSamplesTotal = 0;
  f.mpuLinesInFile = 0;
  f.chart.mpuFileIndex = static_cast<int16_t>(index);
  f.mpuLoggingOn = true;
}

void ShowRecorderFrames(Form1Model& f) {
  f.frmParmSetup.visible = false;
  f.frmParmView.visible = false;
  f.frmReadWriteAll.visible = false;
  f.frmChartRecorder.visible = true;
  f.frmTuning.visible = true;
  f.frmSaveData.visible = true;
  f.mnuViewParameters.checked = false;
  f.mnuViewRecorder.checked = true;
}

// Governors from software 31 on tell by their first parameter whether the chart shows engine
// speed (above 0) or the pick-up frequency.
void ChooseUnits(Form1Model& f) {
  const std::optional<double> software = NumericValue(f.txtrd_version_num);
  // Below software 31, or with a version that is not a number, the captions stay as they are
  // (Hertz from the constructor).
  if (!software || *software < kRpmUnitsFromSoftware) return;
  const double first = NumericValue(f.MSFlexGrid1.TextMatrix(1, 1)).value_or(0.0);
  // A first parameter that is not a number counts as 0. It is rounded half to even, so 0.5 gives
  // Hertz and 0.6 gives RPM.
  const UnitCaptions& captions = RoundHalfEven(first) > 0 ? kRpmCaptions : kHertzCaptions;
  ChartRecorderState& c = f.chart;
  c.lblVerticalUnitsFull.caption = QString::fromLatin1(captions.units);
  c.lblVerticalUnitsMiddle.caption = QString::fromLatin1(captions.units);
  c.lblSpeedAverage.caption = QString::fromLatin1(captions.average);
  c.Strip1.setCaption(QString::fromLatin1(captions.chart));
  c.Strip1.setCaptionPlacement(0);
}

void ShowLogFull(ChartRecorderState& c) {
  c.ProgressBar1.value = static_cast<float>(kFullProgress);
  c.ProgressBar1.visible = false;
  c.lblDataFileFull.visible = true;
}

// Writes the block to the log: not past the cap, not onto a (nearly) full drive, and on to the
// next file when this one is complete. A failed write stops logging with a message.
void LogChartBlock(Form1Model& f) {
  ChartRecorderState& c = f.chart;
  const SpeedLogLimits& limits = c.logLimits;
  // The cap is checked before any write. After it is reached, nothing more is written, but logging
  // stays on and the full label shows.
  if (f.mpuSamplesTotal >= limits.samplesCap) {
    ShowLogFull(c);
    return;
  }
  const QString folder = QFileInfo(f.mpuFileName).absolutePath();
  // With no disk query, or no answer from it, there is no free-space check. For example, 5 MiB
  // free is 5120 KiB, compared with minimumFreeKiB.
  const std::optional<uint64_t> free = limits.freeBytes ? limits.freeBytes(folder) : std::nullopt;
  if (free && *free / 1024 <= limits.minimumFreeKiB) {
    // Off before the message: the box runs the event loop, and the blocks that arrive while it
    // is open must not open another one.
    f.mpuLoggingOn = false;
    f.MsgBox(QString::fromLatin1(kDriveFullText));
    return;
  }
  const QString decimalPoint = QLocale().decimalPoint();
  const LogWriteResult written =
      WriteLogBlock(f.mpuFileName, c.chartSamples, decimalPoint.isEmpty() ? QLatin1Char('.') : decimalPoint.front());
  if (!written.ok) {
    f.mpuLoggingOn = false;
    f.MsgBox(SpeedLogWriteFailedText(f.mpuFileName, written.error));
    return;
  }
  // Counts grow only after a successful write, so a failed block is not counted.
  f.mpuSamplesTotal += kChartBlockSamples;
  f.mpuLinesInFile += kChartBlockSamples;
  // For example, 1500 samples of a 6000 cap gives 25. The bar never shows more than 100.
  const double percent = RoundHalfEven(f.mpuSamplesTotal * kFullProgress / limits.samplesCap);
  c.ProgressBar1.value = static_cast<float>(std::min(percent, kFullProgress));
  c.ProgressBar1.visible = true;
  c.lblDataFileFull.visible = false;
  if (f.mpuLinesInFile >= limits.samplesPerFile) {
    f.mpuLinesInFile = 0;
    // The next file's number is the first free one above the current number, and its name is built
    // from the current file's name.
    c.mpuFileIndex = static_cast<int16_t>(NextFreeLogIndex(f.mpuFileName, c.mpuFileIndex + 1));
    f.mpuFileName = NumberedLogFileName(f.mpuFileName, c.mpuFileIndex);
    f.txt_filename_mpu_data.text = f.mpuFileName;
  }
}

}  // namespace

ChartRecorderState::ChartRecorderState() {
  Strip1.setCaption(QString::fromLatin1(kHertzCaptions.chart));
  // This is the disk query LogChartBlock uses; left empty, it means no free-space check.
  logLimits.freeBytes = FreeBytesOnDisk;
}

QString SpeedLogWriteFailedText(const QString& path, const QString& reason) {
  return QStringLiteral("The speed data could not be written to %1 (%2). Logging has stopped; "
                        "the samples written before are kept.")
      .arg(path, reason);
}

void ShowChartRecorder(Form1Model& f) {
  // Remembering the timer's state keeps a stopped timer from being started by the view switch.
  const bool ticking = f.Timer1.isActive();
  f.Timer1.stop();
  StartLogSeries(f, f.mpuFileName);
  SwitchMonitoringOff(f);
  ShowRecorderFrames(f);
  ChooseUnits(f);
  ApplyVerticalScale(f);
  f.chart.Strip1.ClearTrace();
  f.chart.Strip1.setScrollBack(0);
  f.mpuLoggingOn = true;
  f.mpuSamplesTotal = 0;
  RefreshTuningMirror(f);
  if (ticking) f.Timer1.start();
  f.markChanged();
}

void ApplyVerticalScale(Form1Model& f) {
  ChartRecorderState& c = f.chart;
  VerticalLimits limits;
  // Option 0 uses the bottom and top fields, option 1 the middle field, and any other value the
  // full range.
  if (c.opt_vertical_scale == 0) {
    limits = LimitsFromBottomTop(c.txtVerticalScaleBottom, c.txtVerticalScaleTop);
  } else if (c.opt_vertical_scale == 1) {
    limits = LimitsAroundMiddle(c.txtVerticalScaleMiddle);
  } else {
    limits = FullRangeLimits();
  }
  c.Strip1.setScaleMode(0);
  c.Strip1.setLowLimit(limits.low);
  c.Strip1.setHighLimit(limits.high);
  c.Strip1.setGridDivisions(kGridDivisions);
  c.Strip1.setLabelDecimals(0);
  f.markChanged();
}

void ProcessChartSamples(Form1Model& f) {
  if (f.Ostrel1 == nullptr) return;
  ChartRegisters registers{};
  // Copies the block's registers from the control's data before decoding.
  for (int i = 0; i < kChartBlockSamples; ++i) registers[static_cast<size_t>(i)] = f.Ostrel1->Data(i);
  ProcessChartBlock(f, registers);
}

void ProcessChartBlock(Form1Model& f, const ChartRegisters& registers) {
  ChartRecorderState& c = f.chart;
  // A paused chart or missing configuration drops the whole block: no filtering, limit check, log
  // or chart.
  if (f.configMissing || c.chartPaused) return;
  const ChartDecoding decoding =
      ChartDecodingFor(f.txtrd_model_num, f.txtrd_hardware_num, f.txtrd_version_num);
  FilterChartBlock(registers, decoding, FilterWeight(c.opt_filter), c.chartFilterState,
                   c.chartSamples);
  // The limit check runs only when Check2 is 1. limitExceeded stays set until Command2_Click
  // clears it.
  if (c.Check2.value == 1) {
    for (double sample : c.chartSamples) {
      if (BeyondLimits(sample, c.Strip1.LowLimit(), c.Strip1.HighLimit())) c.limitExceeded = true;
    }
  }
  c.Text2 = FormatNumber(c.chartSamples.back(), QStringLiteral("####0.0"));
  // The block is logged before it is added to the chart.
  if (f.mpuLoggingOn) LogChartBlock(f);
  c.Strip1.AppendSamples(c.chartSamples, 0);
  f.markChanged();
}

void ShowChartWarning(Form1Model& f) {
  // The chart is red only on ticks where blinkToggle is set, so an exceeded limit blinks between
  // red and black.
  const bool red = f.chart.limitExceeded && f.blinkToggle;
  f.chart.Strip1.setBackColor(red ? StripChart::kRed : StripChart::kBlack);
}

void btnViewChartToggle_Click(Form1Model& f, int index) {
  // Index 0 opens the recorder, and any other index opens the parameter view.
  if (index == 0) {
    ShowChartRecorder(f);
  } else {
    ShowParameterView(f);
  }
}

void opt_filter_Click(Form1Model& f, int index) {
  // Indices outside the eight filter options are ignored.
  if (index < 0 || index >= kFilterOptions) return;
  f.chart.opt_filter = index;
  f.markChanged();
}

void opt_horizontal_scale_Click(Form1Model& f, int index) {
  if (index < 0 || index >= static_cast<int>(kHorizontalSpans.size())) return;
  f.chart.opt_horizontal_scale = index;
  f.chart.Strip1.setHorizontalSpan(kHorizontalSpans[static_cast<size_t>(index)]);
  f.markChanged();
}

void opt_vertical_scale_Click(Form1Model& f, int index) {
  if (index < 0 || index >= kVerticalOptions) return;
  f.chart.opt_vertical_scale = index;
  ApplyVerticalScale(f);
}

// Committing a scale field also selects its scale option and applies the new limits at once.
void txtVerticalScaleFull_Commit(Form1Model& f) { opt_vertical_scale_Click(f, 0); }

void txtVerticalScaleMiddle_Commit(Form1Model& f) { opt_vertical_scale_Click(f, 1); }

void Command4_Click(Form1Model& f) {
  ChartRecorderState& c = f.chart;
  c.chartPaused = !c.chartPaused;
  // The caption names the action the next click will take.
  c.Command4.caption = c.chartPaused ? QStringLiteral("Continue") : QStringLiteral("Pause Chart");
  f.markChanged();
}

void Command2_Click(Form1Model& f) {
  f.chart.limitExceeded = false;
  f.markChanged();
}

void cmdMpuFileReset_Click(Form1Model& f) {
  StartLogSeries(f, f.mpuFileName);
  f.markChanged();
}

void cmdMpuFileName_Chosen(Form1Model& f, const QString& chosen) {
  // An empty choice leaves the current log series as it is.
  if (chosen.isEmpty()) return;
  StartLogSeries(f, FirstLogFileOfChoice(chosen));
  f.markChanged();
}
