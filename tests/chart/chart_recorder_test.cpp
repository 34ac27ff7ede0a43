// The recorder view on the main window's model: opening it, the options and buttons, and what a
// chart block does to the display, the limit warning and the trace.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "chart_test_support.h"
#include "control/ostrel.h"
#include "tests/tool/fake_link.h"
#include "tool/link/link_client.h"
#include "tool/link/link_requests.h"

namespace charttest {
namespace {

// Starts from file 03 with counters and a trace in use; the empty temporary folder makes
// MPU_DATA00 the first free name.
TEST(ShowChartRecorder, SwapsTheFramesStopsMonitoringAndStartsTheLogAtTheFirstFreeFile) {
  QTemporaryDir dir;
  Form1Model f;
  f.mpuFileName = QDir(dir.path()).filePath("MPU_DATA03.CSV");
  f.mpuSamplesTotal = 900;
  f.mpuLinesInFile = 120;
  f.chart.mpuFileIndex = 3;
  f.autoReadOn = true;
  f.cmdStartStopMonitoring.caption = "STOP Monitoring";
  f.Shape1.fillColor = 0xFFFFFF;
  f.chart.Strip1.AppendSamples(std::array<double, 3>{1, 2, 3}, 0);
  f.chart.Strip1.setScrollBack(40);
  f.Timer1.start();

  ShowChartRecorder(f);
  // Opening the view resets both counters and the file index, turns logging on and auto read off,
  // hides the parameter frames and clears the strip to its default 0..6000 scale.
  EXPECT_EQ(f.mpuFileName, QDir(dir.path()).filePath("MPU_DATA00.CSV"));
  EXPECT_EQ(f.txt_filename_mpu_data.text, f.mpuFileName);
  EXPECT_EQ(f.mpuSamplesTotal, 0);
  EXPECT_EQ(f.mpuLinesInFile, 0);
  EXPECT_EQ(f.chart.mpuFileIndex, 0);
  EXPECT_TRUE(f.mpuLoggingOn);
  EXPECT_FALSE(f.autoReadOn);
  EXPECT_EQ(f.cmdStartStopMonitoring.caption, "START Monitoring");
  EXPECT_EQ(f.Label9.caption, "Auto Read is OFF");
  EXPECT_EQ(f.Shape1.fillColor, 0u);
  EXPECT_FALSE(f.frmParmSetup.visible);
  EXPECT_FALSE(f.frmParmView.visible);
  EXPECT_FALSE(f.frmReadWriteAll.visible);
  EXPECT_TRUE(f.frmChartRecorder.visible);
  EXPECT_TRUE(f.frmTuning.visible);
  EXPECT_TRUE(f.frmSaveData.visible);
  EXPECT_TRUE(f.mnuViewRecorder.checked);
  EXPECT_FALSE(f.mnuViewParameters.checked);
  EXPECT_EQ(f.chart.Strip1.sampleCount(), 0);
  EXPECT_EQ(f.chart.Strip1.ScrollBack(), 0);
  EXPECT_EQ(f.chart.Strip1.LowLimit(), 0.0);
  EXPECT_EQ(f.chart.Strip1.HighLimit(), 6000.0);
  EXPECT_EQ(f.chart.Strip1.GridDivisions(), 10);
  EXPECT_EQ(f.chart.Strip1.LabelDecimals(), 0);
  EXPECT_EQ(f.chart.Strip1.ScaleMode(), 0);
  // Opening the view leaves a running Timer1 running.
  EXPECT_TRUE(f.Timer1.isActive());

  ShowChartRecorder(f);  // a stopped timer stays stopped
  // Stopping between the calls shows that opening the view never starts the tick.
  f.Timer1.stop();
  ShowChartRecorder(f);
  EXPECT_FALSE(f.Timer1.isActive());
}

TEST(ShowChartRecorder, UnitsFollowTheFirstParameterFromSoftware31On) {
  struct Case {
    const char* software;
    const char* firstParameter;
    const char* units;
    const char* average;
    const char* caption;
  };
  // From software 31 the grid's first parameter chooses the units: "2" gives RPM, while "0", "-"
  // and "0.4" all give Hz.
  const Case cases[] = {
      {"31", "2", "RPM", "RPM Average", "Engine RPM"},
      {"40", "0", "Hz", "Hertz Average", "Frequency in Hertz"},
      {"31", "-", "Hz", "Hertz Average", "Frequency in Hertz"},
      {"31", "0.4", "Hz", "Hertz Average", "Frequency in Hertz"},
  };
  for (const Case& c : cases) {
    Form1Model f;
    f.txtrd_version_num = c.software;
    f.MSFlexGrid1.setTextMatrix(1, 1, c.firstParameter);
    // A nonzero caption placement is set first so that its reset to 0 can be seen.
    f.chart.Strip1.setCaptionPlacement(5);
    ShowChartRecorder(f);
    EXPECT_EQ(f.chart.lblVerticalUnitsFull.caption, c.units) << c.software << " " << c.firstParameter;
    EXPECT_EQ(f.chart.lblVerticalUnitsMiddle.caption, c.units);
    EXPECT_EQ(f.chart.lblSpeedAverage.caption, c.average);
    EXPECT_EQ(f.chart.Strip1.Caption(), c.caption);
    EXPECT_EQ(f.chart.Strip1.CaptionPlacement(), 0);
  }

  // Earlier software keeps whatever captions there are.
  Form1Model f;
  f.txtrd_version_num = "30";
  f.MSFlexGrid1.setTextMatrix(1, 1, "5");
  f.chart.lblVerticalUnitsFull.caption = "RPM";
  ShowChartRecorder(f);
  EXPECT_EQ(f.chart.lblVerticalUnitsFull.caption, "RPM");
  // The strip caption is still set for software 30, even though the unit labels are kept.
  EXPECT_EQ(f.chart.Strip1.Caption(), "Frequency in Hertz");
}

TEST(ChartOptions, HorizontalScaleSetsTheSpanAndIgnoresOtherIndexes) {
  Form1Model f;
  // Option indexes 0 to 4 give spans of 6000 down to 500 samples.
  const int16_t spans[] = {6000, 3000, 2000, 1000, 500};
  for (int index = 0; index < 5; ++index) {
    opt_horizontal_scale_Click(f, index);
    EXPECT_EQ(f.chart.Strip1.HorizontalSpan(), spans[index]);
    EXPECT_EQ(f.chart.opt_horizontal_scale, index);
  }
  // Indexes 5 and -1 are outside the table and leave the last span, 500, in place.
  opt_horizontal_scale_Click(f, 5);
  opt_horizontal_scale_Click(f, -1);
  EXPECT_EQ(f.chart.Strip1.HorizontalSpan(), 500);
}

TEST(ChartOptions, ScaleBoxesSelectTheirOptionAndApplyIt) {
  Form1Model f;
  // The committed "3" is shown as "5" afterwards, and the limits are 5 plus or minus 10 %: 4.5 and
  // 5.5.
  f.chart.txtVerticalScaleMiddle = "3";
  txtVerticalScaleMiddle_Commit(f);
  EXPECT_EQ(f.chart.opt_vertical_scale, 1);
  EXPECT_EQ(f.chart.txtVerticalScaleMiddle, "5");
  EXPECT_EQ(f.chart.Strip1.LowLimit(), 4.5);
  EXPECT_EQ(f.chart.Strip1.HighLimit(), 5.5);

  // The bottom box is above the top box here; both limits come out at 5000.
  f.chart.txtVerticalScaleBottom = "7000";
  f.chart.txtVerticalScaleTop = "5000";
  txtVerticalScaleFull_Commit(f);
  EXPECT_EQ(f.chart.opt_vertical_scale, 0);
  EXPECT_EQ(f.chart.Strip1.LowLimit(), 5000.0);
  EXPECT_EQ(f.chart.Strip1.HighLimit(), 5000.0);

  opt_vertical_scale_Click(f, 2);
  EXPECT_EQ(f.chart.Strip1.LowLimit(), 0.0);
  EXPECT_EQ(f.chart.Strip1.HighLimit(), 12000.0);
  // With no option selected, ApplyVerticalScale leaves the limits of option 2 as they were.
  f.chart.opt_vertical_scale = -1;  // no option selected
  ApplyVerticalScale(f);
  EXPECT_EQ(f.chart.Strip1.HighLimit(), 12000.0);
}

TEST_F(RecorderFixture, BlockShowsTheNewestFilteredSampleAndAppendsTheTrace) {
  // Option 3 is weight 25, so the first block gives the same 250, 437.5, 578.125 curve as the
  // filter alone.
  opt_filter_Click(f, 3);
  ProcessChartBlock(f, Block(1000));
  EXPECT_DOUBLE_EQ(f.chart.chartSamples[0], 250.0);
  EXPECT_DOUBLE_EQ(f.chart.chartSamples[2], 578.125);
  EXPECT_EQ(f.chart.Text2, "999.8");  // 1000 x (1 - 0.75^30)
  ASSERT_EQ(f.chart.Strip1.sampleCount(), 30);
  EXPECT_DOUBLE_EQ(f.chart.Strip1.sample(1), 437.5);

  // Option 0 passes values through unfiltered, so -7 is shown as -7.0 and the trace grows to two
  // blocks, 60 samples.
  opt_filter_Click(f, 0);
  ProcessChartBlock(f, Block(-7));
  EXPECT_EQ(f.chart.Text2, "-7.0");
  EXPECT_EQ(f.chart.Strip1.sampleCount(), 60);
}

TEST_F(RecorderFixture, PauseStopsDisplayDetectionLoggingAndTraceUntilContinue) {
  // Check2 turns limit detection on, so the 9000 block would be flagged if the chart were not
  // paused.
  f.chart.Check2.value = 1;
  Command4_Click(f);
  EXPECT_EQ(f.chart.Command4.caption, "Continue");
  ProcessChartBlock(f, Block(9000));
  EXPECT_EQ(f.chart.Text2, "");
  EXPECT_FALSE(f.chart.limitExceeded);
  EXPECT_EQ(f.mpuSamplesTotal, 0);
  EXPECT_EQ(f.chart.Strip1.sampleCount(), 0);
  EXPECT_FALSE(QFile::exists(f.mpuFileName));

  // After Continue, the same block is logged, drawn and flagged, which shows that the pause alone
  // held all of it back.
  Command4_Click(f);
  EXPECT_EQ(f.chart.Command4.caption, "Pause Chart");
  ProcessChartBlock(f, Block(9000));
  EXPECT_EQ(f.mpuSamplesTotal, 30);
  EXPECT_EQ(f.chart.Strip1.sampleCount(), 30);
  EXPECT_TRUE(f.chart.limitExceeded);
}

TEST_F(RecorderFixture, MissingConfigurationSkipsTheBlock) {
  // With the configuration missing, the block is dropped before it reaches the trace or the log.
  f.configMissing = true;
  ProcessChartBlock(f, Block(100));
  EXPECT_EQ(f.chart.Strip1.sampleCount(), 0);
  EXPECT_EQ(f.mpuSamplesTotal, 0);
}

TEST_F(RecorderFixture, DetectionFlagsSpeedsBeyondTheLimitsUntilReset) {
  // Limits 0..6000: exactly 6000 stands, 6001 is beyond; nothing without the check box.
  ProcessChartBlock(f, Block(7000));
  EXPECT_FALSE(f.chart.limitExceeded);
  f.chart.Check2.value = 1;
  ProcessChartBlock(f, Block(6000));
  EXPECT_FALSE(f.chart.limitExceeded);
  ProcessChartBlock(f, Block(6001));
  EXPECT_TRUE(f.chart.limitExceeded);
  ProcessChartBlock(f, Block(3000));
  EXPECT_TRUE(f.chart.limitExceeded);  // stays until "Reset Detect"
  Command2_Click(f);
  EXPECT_FALSE(f.chart.limitExceeded);
  // After the reset, -1 falls below the low limit 0 and sets the flag again.
  ProcessChartBlock(f, Block(-1));
  EXPECT_TRUE(f.chart.limitExceeded);
}

TEST_F(RecorderFixture, QuarterSpeedGovernorIsCheckedAgainstTheLimitsToo) {
  f.txtrd_model_num = "7630";
  f.txtrd_hardware_num = "0";
  f.txtrd_version_num = "0";
  f.chart.Check2.value = 1;
  // A state already at 4 x 9000 keeps the fixed filter at 36000, a value beyond int16 range, so it
  // must be shown whole.
  f.chart.chartFilterState = 36000.0;
  ProcessChartBlock(f, Block(9000));  // 36000 Hz: beyond 6000 (and beyond 16 bits)
  EXPECT_EQ(f.chart.Text2, "36000.0");
  EXPECT_TRUE(f.chart.limitExceeded);
}

// Without an exceeded limit the back stays black whatever the blink; once exceeded it follows the
// tick: red 255 on true, black 0 on false.
TEST(ChartWarning, BlinksRedWithTheTickWhileALimitWasExceeded) {
  Form1Model f;
  f.blinkToggle = true;
  ShowChartWarning(f);
  EXPECT_EQ(f.chart.Strip1.BackColor(), StripChart::kBlack);
  f.chart.limitExceeded = true;
  ShowChartWarning(f);
  EXPECT_EQ(f.chart.Strip1.BackColor(), 255u);
  f.blinkToggle = false;
  ShowChartWarning(f);
  EXPECT_EQ(f.chart.Strip1.BackColor(), 0u);
}

// ConnectLinkEvents routes the fake control's read-done into the model; with RequestState at
// kReadChartBlock the 30 answered registers become one chart block.
TEST(ChartPoll, ReadDoneOfRequest5ProcessesTheRegistersOfTheControl) {
  QTemporaryDir dir;
  FakeOstrel ostrel;
  Form1Model f;
  f.Ostrel1 = &ostrel;
  ConnectLinkEvents(f);
  f.mpuFileName = QDir(dir.path()).filePath("MPU_DATA00.CSV");
  ShowChartRecorder(f);

  std::vector<int16_t> values(30);
  for (int i = 0; i < 30; ++i) values[static_cast<size_t>(i)] = static_cast<int16_t>(3000 + i);
  ostrel.setValues(values);
  f.RequestState = kReadChartBlock;
  ostrel.answerRead();
  // The request state is cleared to 0 once the block has been handled.
  EXPECT_EQ(f.RequestState, 0);
  ASSERT_EQ(f.chart.Strip1.sampleCount(), 30);
  // With the filter option left at its default, the registers reach the trace unchanged: 3000 to
  // 3029.
  EXPECT_EQ(f.chart.Strip1.sample(0), 3000.0);
  EXPECT_EQ(f.chart.Strip1.sample(29), 3029.0);
  EXPECT_EQ(f.chart.Text2, "3029.0");
  EXPECT_EQ(LogLines(f.mpuFileName).size(), 30);
}

TEST(ChartToggle, IndexZeroOpensTheRecorderAnyOtherTheParameters) {
  QTemporaryDir dir;
  Form1Model f;
  f.mpuFileName = QDir(dir.path()).filePath("MPU_DATA00.CSV");
  // Index 0 opens the recorder; index 1 leaves it and shows the parameter setup frame.
  btnViewChartToggle_Click(f, 0);
  EXPECT_TRUE(f.mnuViewRecorder.checked);
  btnViewChartToggle_Click(f, 1);
  EXPECT_FALSE(f.mnuViewRecorder.checked);
  EXPECT_TRUE(f.frmParmSetup.visible);
}

}  // namespace
}  // namespace charttest
