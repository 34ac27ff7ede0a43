// The status view's scaling, format codes and units.
#include <gtest/gtest.h>

#include "exchange_fixture.h"
#include "tool/link/link_requests.h"
#include "tool/model/monitoring.h"
#include "tool/model/status_view.h"

namespace {

TEST(StatusValueText, FormatCodesScalingAndUnits) {
  struct Case {
    const char* key;
    int row;
    int16_t reg;
    StatusScale scale;
    const char* text;
  };
  const QString hz = QStringLiteral("Hz");
  const Case cases[] = {
      // Below 4: the register scaled by (high - low) / 1024, unsigned unless the code is negative.
      {"840001223", 0, -1, {0, 1024, 0, hz}, "65535 Hz"},
      {"840001223", 0, -1, {0, 1024, -1, hz}, "-1 Hz"},
      {"840001223", 0, 3000, {0, 0, 0, hz}, "3000 Hz"},        // low = high: factor 1
      {"840001223", 0, 600, {0, 51.2, 1, "V"}, "30.0 V"},       // 600 x 0.05
      {"840001223", 0, 1000, {0, 1.024, 3, "A"}, "1.000 A"},
      {"840001223", 0, 513, {0, 10.24, 2, "bar"}, "5.13 bar"},
      {"840001223", 0, 100, {24, 24, 2, ""}, "100.00 "},         // no units: the blank stays
      {"840001223", 0, -200, {0, 2048, -1, ""}, "-400 "},
      {"840001223", 0, -200, {0, 2048, 0, ""}, "130672 "},       // 65336 x 2
      // 4 and up: per cent of high, decimals from the code less 100.
      {"840001223", 0, 50, {0, 200, 101, "%"}, "25.0 %"},
      {"840001223", 0, 2048, {0, 4095, 102, "%"}, "50.01 %"},
      {"840001223", 0, 1, {0, 3, 103, "%"}, "33.333 %"},
      {"840001223", 0, -100, {0, 1000, 99, "%"}, "-10 %"},       // signed per cent, whole
      {"840001223", 0, -100, {0, 1000, 100, "%"}, "6544 %"},     // 65436 of 1000, unsigned
      {"840001223", 0, 5, {0, 0, 101, "%"}, "- %"},              // no reference: no division
      // The 7710's fourth row is its actuator voltage.
      {"771000000", 3, 100, {0, 0, 3, "V"}, "2.799 V"},
      {"771000000", 3, 512, {0, 0, 0, "V"}, "2.500 V"},
      {"771000000", 2, 100, {0, 0, 0, "%"}, "100 %"},
      {"840001223", 3, 100, {0, 0, 3, "V"}, "100.000 V"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusValueText(QString::fromLatin1(c.key), c.row, c.reg, c.scale), QString::fromUtf8(c.text))
        << c.key << " row " << c.row << " reg " << c.reg << " format " << c.scale.format;
  }
}

class StatusView : public ExchangeTest {};

TEST_F(StatusView, FillsTheConfiguredRowsOnlyAndNothingWhileTheConfigurationIsMissing) {
  governor.identify(8400, 23, 17, 40, 12);
  governor.fillParameters(40);
  serveUntilIdle();
  ASSERT_EQ(f.monitoredCount, 17);
  governor.set(40101, {3000, 3010, -10, 500, 2048, 1000, 480, 256, 40, 0, 50, 0, 1234, 7, 0, 3, 0});
  QueueTransmit(f, 0, kReadStatusValues);
  serveUntilIdle();
  EXPECT_EQ(statusCell(0), "3000 rpm");
  EXPECT_EQ(statusCell(2), "-10 rpm");
  EXPECT_EQ(statusCell(3), "50.0 %");    // 500 of 1000
  EXPECT_EQ(statusCell(4), "50.01 %");   // 2048 of 4095
  EXPECT_EQ(statusCell(6), "24.0 V");    // 480 x 0.05
  EXPECT_EQ(statusCell(8), QString::fromUtf8("40 °C"));
  EXPECT_EQ(statusCell(16), "0 ");

  f.configMissing = true;
  governor.set(40101, {1});
  QueueTransmit(f, 0, kReadStatusValues);
  serveUntilIdle();
  EXPECT_EQ(statusCell(0), "3000 rpm");
}

}  // namespace

namespace {

TEST_F(StatusView, MonitoringButtonSwitchesAutoReadAndItsLamp) {
  cmdStartStopMonitoring_Click(f);
  EXPECT_TRUE(f.autoReadOn);
  EXPECT_EQ(f.cmdStartStopMonitoring.caption, "STOP Monitoring");
  EXPECT_EQ(f.Label9.caption, "Auto Read is ON");
  f.Shape1.fillColor = kLampLit;
  cmdStartStopMonitoring_Click(f);
  EXPECT_FALSE(f.autoReadOn);
  EXPECT_EQ(f.cmdStartStopMonitoring.caption, "START Monitoring");
  EXPECT_EQ(f.Label9.caption, "Auto Read is OFF");
  EXPECT_EQ(f.Shape1.fillColor, kLampDark);
}

TEST_F(StatusView, ViewButtonTogglesBetweenMinMaxAndStatusLayoutWithoutPolling) {
  dropQueuedRequests();
  Command1_Click(f);
  EXPECT_FALSE(f.minMaxShown);
  EXPECT_EQ(f.Command1.caption, "View Min/Max");
  EXPECT_TRUE(f.frmParmView.visible);
  for (int col : {3, 4, 9, 10}) EXPECT_EQ(f.MSFlexGrid1.ColWidth(col), 0) << col;
  for (int col : {2, 8}) EXPECT_EQ(f.MSFlexGrid1.ColWidth(col), 810) << col;
  EXPECT_EQ(f.MSFlexGrid1.Width(), 2 * 2100 + 4 * 810 + 200);
  EXPECT_EQ(f.frmParmSetup.width, f.MSFlexGrid1.Width() + 540);

  Command1_Click(f);
  EXPECT_TRUE(f.minMaxShown);
  EXPECT_EQ(f.Command1.caption, "View Status");
  EXPECT_FALSE(f.frmParmView.visible);
  for (int col : {2, 3, 4, 8, 9, 10}) EXPECT_EQ(f.MSFlexGrid1.ColWidth(col), 810) << col;
  EXPECT_EQ(f.MSFlexGrid1.TextMatrix(0, 9), "Minimum");
  EXPECT_EQ(f.MSFlexGrid1.Width(), 2 * 2100 + 8 * 810 + 200);
  EXPECT_TRUE(f.transmitRing.Empty());
  EXPECT_FALSE(f.autoReadOn);
}

// With the governor gone each poll waits out its six ticks; the lamp changes only when a poll is
// queued, so it blinks slowly.
TEST_F(StatusView, UnansweredPollsAreGivenUpAndTheLampBlinksSlowly) {
  governor.identify(8400, 23, 17, 40, 12);
  serveUntilIdle();
  takeStarted();
  reply = Reply::Silent;
  cmdStartStopMonitoring_Click(f);
  int lampChanges = 0;
  uint32_t lamp = f.Shape1.fillColor;
  for (int tick = 0; tick < 29; ++tick) {
    serve(1);
    if (f.Shape1.fillColor != lamp) ++lampChanges;
    lamp = f.Shape1.fillColor;
  }
  // Poll queued on tick 1, sent on tick 2, given up on tick 8, the next sent on tick 9 ...
  EXPECT_EQ(takeStarted().size(), 4u);
  EXPECT_LE(lampChanges, 5);
  EXPECT_GE(lampChanges, 1);
}

}  // namespace
