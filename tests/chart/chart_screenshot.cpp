// Takes the picture of the chart recorder view for the documentation: the view over the real
// chain against the governor simulator, while the rated speed is stepped down and up again.
//
//   chart-screenshot FILE.png      (offscreen unless QT_QPA_PLATFORM says otherwise)
#include <QApplication>
#include <QGroupBox>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "sim_chart_session.h"
#include "tool/app/chart_recorder_panel.h"
#include "tool/chart/strip_chart_widget.h"
#include "tool/model/chart_recorder.h"

namespace {

// The recorder's part of the main window, in pixels.
constexpr int kWidth = 536;
constexpr int kChartHeight = 320;
constexpr int kSaveDataHeight = 76;

// Lets the tick and the link run for `seconds`.
void Run(double seconds) {
  charttest::SimChartSession::waitUntil([] { return false; }, static_cast<int>(seconds * 1000));
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: chart-screenshot FILE.png\n");
    return 2;
  }
  charttest::SimChartSession session;
  std::string error;
  if (!session.open({}, QStringLiteral("840001223"), error)) {
    std::fprintf(stderr, "chart-screenshot: %s\n", error.c_str());
    return 1;
  }
  Form1Model& f = session.form();

  QWidget view;
  view.setFixedSize(kWidth, kChartHeight + kSaveDataHeight);
  auto* chartFrame = new QGroupBox(QStringLiteral("Chart Recorder"), &view);
  chartFrame->setObjectName(QStringLiteral("frmChartRecorder"));
  chartFrame->setGeometry(0, 0, kWidth, kChartHeight);
  auto* saveFrame = new QGroupBox(&view);
  saveFrame->setObjectName(QStringLiteral("frmSaveData"));
  saveFrame->setGeometry(0, kChartHeight, kWidth, kSaveDataHeight);
  ChartRecorderPanel panel(f, chartFrame, saveFrame);
  panel.strip()->setSmoothScrolling(false);
  view.show();

  opt_filter_Click(f, 3);
  opt_vertical_scale_Click(f, 1);  // +/- 10 % of 2600: 2340 to 2860
  f.chart.txtVerticalScaleMiddle = QStringLiteral("2600");
  txtVerticalScaleMiddle_Commit(f);
  f.chart.Check2.value = 1;
  Run(4);
  session.sim("set 40002 2400");
  Run(7);
  session.sim("set 40002 2700");
  Run(9);
  QApplication::processEvents();
  if (!view.grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "chart-screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s\n", argv[1]);
  return 0;
}
