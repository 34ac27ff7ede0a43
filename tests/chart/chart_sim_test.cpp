// The chart recorder over the real chain against the governor simulator: the trace, the shown
// value and the speed log follow the engine speed as the governor reports it.
#include <gtest/gtest.h>

#include <QImage>

#include "chart_test_support.h"
#include "sim_chart_session.h"
#include "tool/chart/strip_chart_widget.h"
#include "tool/values/number_format.h"

namespace charttest {
namespace {

bool Within(std::optional<double> value, double expected, double share) {
  return value && std::abs(*value - expected) <= expected * share;
}

TEST(ChartOverTheSimulator, FollowsTheEngineSpeedAndLogsEverySample) {
  SimChartSession session;
  std::string error;
  ASSERT_TRUE(session.open({}, "840001223", error)) << error;
  Form1Model& f = session.form();
  StripChartWidget widget(f.chart.Strip1);
  widget.setSmoothScrolling(false);
  widget.resize(500, 250);

  // Rated speed 3000 Hz: the engine settles there after its start.
  ASSERT_TRUE(SimChartSession::waitUntil([&] { return Within(session.newestAfter(1, 10000), 3000, 0.03); },
                                         SimChartSession::kFollowTimeoutMs))
      << f.chart.Text2.toStdString();
  EXPECT_EQ(f.chart.Text2, FormatNumber(f.chart.chartSamples.back(), "####0.0"));

  // A new rated speed: the chart follows the engine down to it.
  ASSERT_EQ(session.sim("set 40002 2000"), "ok");
  ASSERT_TRUE(SimChartSession::waitUntil([&] { return Within(session.newestAfter(1, 10000), 2000, 0.03); },
                                         SimChartSession::kFollowTimeoutMs))
      << f.chart.Text2.toStdString();

  // Every sample charted since the view opened is in the log, in order.
  const QStringList lines = LogLines(f.mpuFileName);
  ASSERT_EQ(lines.size(), f.mpuLinesInFile);
  ASSERT_EQ(f.mpuSamplesTotal, f.chart.Strip1.sampleCount());
  const std::vector<double> charted = f.chart.Strip1.newestSamples(static_cast<int>(lines.size()));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    ASSERT_DOUBLE_EQ(lines[i].toDouble(), charted[static_cast<size_t>(i)]) << "line " << i + 1;
  }

  // The trace is on the chart, at 2000 of 0..6000 at the right edge.
  const QImage image = widget.grab().toImage();
  const int y = static_cast<int>(250 - 6 - (2000.0 / 6000.0) * (250 - 18 - 6));
  bool traced = false;
  for (int dy = -4; dy <= 4; ++dy) {
    const QRgb pixel = image.pixel(490, y + dy);
    traced = traced || (qGreen(pixel) > 180 && qRed(pixel) < 160);
  }
  EXPECT_TRUE(traced);
}

TEST(ChartOverTheSimulator, QuarterSpeedGovernorIsChartedAtItsWholeSpeed) {
  SimChartSession session;
  std::string error;
  ASSERT_TRUE(session.open({"--model", "7630"}, "763000000", error)) << error;
  // The 7630 runs at 1200 Hz and reports a quarter of it; the chart shows the whole speed.
  ASSERT_TRUE(SimChartSession::waitUntil([&] { return Within(session.newestAfter(1, 10000), 1200, 0.03); },
                                         SimChartSession::kFollowTimeoutMs))
      << session.form().chart.Text2.toStdString();
}

}  // namespace
}  // namespace charttest
