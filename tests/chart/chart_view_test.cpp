// The strip chart and the recorder view's controls drawn offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <vector>

#include "chart_test_support.h"
#include "tests/tool/fake_link.h"
#include "tool/app/chart_recorder_panel.h"
#include "tool/chart/strip_chart.h"
#include "tool/chart/strip_chart_widget.h"
#include "tool/link/transmit_ring.h"
#include "tool/model/request_handlers.h"

namespace charttest {
namespace {

bool IsTrace(QRgb pixel) { return qGreen(pixel) > 180 && qRed(pixel) < 160 && qBlue(pixel) < 160; }

// Rows of column x that the trace covers.
std::vector<int> TraceRows(const QImage& image, int x) {
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y) {
    if (IsTrace(image.pixel(x, y))) rows.push_back(y);
  }
  return rows;
}

bool Near(const std::vector<int>& rows, int y, int tolerance = 3) {
  for (int row : rows) {
    if (std::abs(row - y) <= tolerance) return true;
  }
  return false;
}

// A 400 x 200 chart at 0..6000 over 500 samples; the plot runs from x 46 to 394 and from y 18
// (below the caption) to 194.
class StripChartDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.setCaption("Frequency in Hertz");
    chart.setHorizontalSpan(500);
    chart.setLowLimit(0);
    chart.setHighLimit(6000);
    widget.setSmoothScrolling(false);
    widget.resize(400, 200);
  }
  void append(int count, double value) {
    const std::vector<double> samples(static_cast<size_t>(count), value);
    chart.AppendSamples(samples, 0);
  }
  QImage picture() { return widget.grab().toImage(); }
  static int yOf(double value) { return static_cast<int>(194 - value / 6000.0 * 176); }

  StripChart chart;
  StripChartWidget widget{chart};
};

TEST_F(StripChartDrawing, TraceScrollsFromTheRightBetweenTheLimits) {
  append(500, 3000);
  QImage image = picture();
  EXPECT_TRUE(Near(TraceRows(image, 100), yOf(3000)));
  EXPECT_TRUE(Near(TraceRows(image, 390), yOf(3000)));

  append(250, 4500);  // the newer half of the chart
  image = picture();
  EXPECT_TRUE(Near(TraceRows(image, 100), yOf(3000)));
  EXPECT_FALSE(Near(TraceRows(image, 100), yOf(4500)));
  EXPECT_TRUE(Near(TraceRows(image, 390), yOf(4500)));
}

TEST_F(StripChartDrawing, ValuesBeyondTheLimitsRunAlongTheEdges) {
  append(250, 9000);
  append(250, -500);
  const QImage image = picture();
  EXPECT_TRUE(Near(TraceRows(image, 100), 18));
  EXPECT_TRUE(Near(TraceRows(image, 390), 194));
}

TEST_F(StripChartDrawing, LongSpanKeepsEveryPeak) {
  chart.setHorizontalSpan(6000);
  std::vector<double> samples(6000, 3000);
  for (size_t i = 0; i < samples.size(); i += 97) samples[i] = 6000;  // one short peak every 97 samples
  chart.AppendSamples(samples, 0);
  const QImage image = picture();
  int peaks = 0;
  for (int x = 50; x < 390; ++x) peaks += Near(TraceRows(image, x), 18) ? 1 : 0;
  EXPECT_GT(peaks, 50);  // about 62 peaks over the width, none lost between pixels
}

TEST_F(StripChartDrawing, BackColourAndDegenerateLimits) {
  chart.setBackColor(StripChart::kRed);
  chart.setLowLimit(5000);
  chart.setHighLimit(5000);  // both limits equal: drawn, not divided by zero
  append(500, 5000);
  const QImage image = picture();
  EXPECT_EQ(image.pixel(398, 198), qRgb(255, 0, 0));
  EXPECT_FALSE(TraceRows(image, 200).empty());
}

TEST_F(StripChartDrawing, SmoothScrollingEndsWithTheNewestSampleAtTheRightEdge) {
  widget.setSmoothScrolling(true);
  append(500, 3000);
  QTest::qWait(100);
  append(250, 1000);  // drawn in over about the time since the previous block
  QTRY_VERIFY_WITH_TIMEOUT(Near(TraceRows(picture(), 392), yOf(1000)), 5000);
  EXPECT_TRUE(Near(TraceRows(picture(), 100), yOf(3000)));
}

class PanelFixture : public RecorderFixture {
 protected:
  void SetUp() override {
    RecorderFixture::SetUp();
    chartFrame.resize(540, 300);
    saveFrame.resize(540, 110);
    panel = std::make_unique<ChartRecorderPanel>(f, &chartFrame, &saveFrame);
  }
  template <typename T>
  T* find(const char* name) {
    T* widget = chartFrame.findChild<T*>(name);
    if (widget == nullptr) widget = saveFrame.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void settle() { QCoreApplication::processEvents(); }

  QGroupBox chartFrame;
  QGroupBox saveFrame;
  std::unique_ptr<ChartRecorderPanel> panel;
};

TEST_F(PanelFixture, OptionsReachTheModel) {
  find<QRadioButton>("opt_filter3")->click();
  EXPECT_EQ(f.chart.opt_filter, 3);
  find<QRadioButton>("opt_horizontal_scale0")->click();
  EXPECT_EQ(f.chart.Strip1.HorizontalSpan(), 6000);
  find<QRadioButton>("opt_vertical_scale2")->click();
  EXPECT_EQ(f.chart.Strip1.HighLimit(), 12000.0);

  QLineEdit* top = find<QLineEdit>("txtVerticalScaleTop");
  top->selectAll();
  QTest::keyClicks(top, "20000");
  QTest::keyClick(top, Qt::Key_Return);
  settle();
  EXPECT_EQ(f.chart.opt_vertical_scale, 0);
  EXPECT_EQ(f.chart.Strip1.HighLimit(), 12000.0);
  EXPECT_EQ(top->text(), "12000");
  EXPECT_TRUE(find<QRadioButton>("opt_vertical_scale0")->isChecked());

  QLineEdit* middle = find<QLineEdit>("txtVerticalScaleMiddle");
  QTest::mouseClick(middle, Qt::LeftButton);
  settle();
  EXPECT_EQ(f.chart.opt_vertical_scale, 1);
  EXPECT_EQ(f.chart.Strip1.LowLimit(), 900.0);
}

TEST_F(PanelFixture, ButtonsAndTheLogFileChoice) {
  find<QCheckBox>("Check2")->click();
  EXPECT_EQ(f.chart.Check2.value, 1);
  find<QPushButton>("Command4")->click();
  settle();
  EXPECT_EQ(find<QPushButton>("Command4")->text(), "Continue");
  find<QPushButton>("Command4")->click();

  ProcessChartBlock(f, Block(7000));
  settle();
  EXPECT_EQ(find<QLineEdit>("Text2")->text(), "7000.0");
  EXPECT_TRUE(f.chart.limitExceeded);
  find<QPushButton>("Command2")->click();
  EXPECT_FALSE(f.chart.limitExceeded);

  panel->chooseLogFile = [this] { return logPath("speed.csv"); };
  find<QPushButton>("cmdMpuFileName")->click();
  settle();
  EXPECT_EQ(find<QLineEdit>("txt_filename_mpu_data")->text(), logPath("speed00.csv"));
  panel->chooseLogFile = [] { return QString(); };
  find<QPushButton>("cmdMpuFileName")->click();
  EXPECT_EQ(f.mpuFileName, logPath("speed00.csv"));

  f.chart.logLimits.samplesCap = 30;
  ProcessChartBlock(f, Block(1));
  ProcessChartBlock(f, Block(1));
  settle();
  EXPECT_FALSE(find<QProgressBar>("ProgressBar1")->isVisibleTo(&saveFrame));
  EXPECT_TRUE(find<QLabel>("lblDataFileFull")->isVisibleTo(&saveFrame));
  find<QPushButton>("cmdMpuFileReset")->click();
  EXPECT_EQ(f.mpuFileName, logPath("speed01.csv"));  // 00 holds the samples logged before
  EXPECT_EQ(f.mpuSamplesTotal, 0);
}

// A link that answers every chart poll by its own event, as the real one does: after the request
// has returned, with 30 registers of speed.
class AnsweringOstrel : public FakeOstrel {
 public:
  bool ReadData() override {
    FakeOstrel::ReadData();
    QTimer::singleShot(0, this, [this] {
      setValues(std::vector<int16_t>(30, 1000));
      answerRead();
    });
    return true;
  }
};

// "Drive Full" in a real modal box while the model's tick goes on polling the chart block: the box
// runs its own event loop, and every block that arrives meanwhile must find logging off already.
TEST_F(RecorderFixture, DriveFullOpensOneModalBoxWhileTheTickGoesOn) {
  AnsweringOstrel link;
  FakeSerial serial;
  AttachLinkControls(f, link, serial);
  RingEntry startUp;
  f.transmitRing.TakeNext(startUp);  // no identification: only the chart is polled
  f.transmitRing.RingCount = 0;
  f.chart.logLimits.freeBytes = [](const QString&) { return std::optional<uint64_t>(50 * 1024); };
  int boxes = 0;
  f.messageBox = [&](const QString& text) {
    ++boxes;
    messages << text;
    if (boxes > 1) return;  // counted; boxes stacked on the first would only delay the verdict
    QMessageBox::information(nullptr, QStringLiteral("Kelmora"), text);
  };
  int64_t blocksWhileOpen = 0;
  // Closes the box once the chart has gone on inside it for a while.
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) return;
    if (blocksWhileOpen == 0) blocksWhileOpen = -f.chart.Strip1.appendedTotal() / 30;
    const int64_t since = f.chart.Strip1.appendedTotal() / 30 + blocksWhileOpen;
    if (since >= 20) {
      blocksWhileOpen = since;
      f.Timer1.stop();
      box->close();
    }
  });
  f.Timer1.setInterval(5);
  f.Timer1.start();
  closer.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Timer1.isActive() && QApplication::activeModalWidget() == nullptr; },
                              60000));
  closer.stop();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(messages.join(QLatin1Char('|')).toStdString(), "Drive Full");
  EXPECT_GE(blocksWhileOpen, 20);
  EXPECT_FALSE(f.mpuLoggingOn);
  EXPECT_EQ(f.mpuSamplesTotal, 0);
  EXPECT_FALSE(QFile::exists(f.mpuFileName));
}

}  // namespace
}  // namespace charttest
