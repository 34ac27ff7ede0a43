// Speed samples per second that the speed log can write and the chart can take, set against the
// 100 samples per second that the 300 ms tick brings (one block of 30 per tick). The counter
// "x_tick" is how many times the tick's rate each path manages.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "tool/chart/speed_log.h"
#include "tool/chart/strip_chart.h"
#include "tool/chart/strip_chart_widget.h"
#include "tool/model/chart_recorder.h"
#include "tool/model/form1_model.h"

namespace {

constexpr double kTickSamplesPerSecond = 30 / 0.3;

ChartRegisters Ramp(int block) {
  ChartRegisters registers{};
  for (size_t i = 0; i < registers.size(); ++i) {
    registers[i] = static_cast<int16_t>(3000 + (block * 30 + static_cast<int>(i)) % 200);
  }
  return registers;
}

void CountSamples(benchmark::State& state, int64_t samples) {
  state.SetItemsProcessed(samples);
  state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
  state.counters["x_tick"] =
      benchmark::Counter(static_cast<double>(samples) / kTickSamplesPerSecond, benchmark::Counter::kIsRate);
}

// One block of 30 lines appended to a log file (open, write, close), as each tick does.
void BM_LogWritesBlock(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath("MPU_DATA00.csv");
  std::vector<double> samples(30);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 3000.123456789 + static_cast<double>(i);
  int64_t written = 0;
  for (auto _ : state) {
    if (written % 60000 == 0) QFile::remove(path);  // a fresh file now and then, as the rotation does
    if (!WriteLogBlock(path, samples, QLatin1Char('.')).ok) state.SkipWithError("write failed");
    written += 30;
  }
  CountSamples(state, written);
}
BENCHMARK(BM_LogWritesBlock);

// The whole answer to a chart poll: filter, limit check, free-space check, log file, trace.
void BM_ChartBlockWithLog(benchmark::State& state) {
  QTemporaryDir dir;
  Form1Model f;
  f.mpuFileName = dir.filePath("MPU_DATA00.CSV");
  ShowChartRecorder(f);
  f.chart.Check2.value = 1;
  f.chart.opt_filter = 3;
  int block = 0;
  for (auto _ : state) {
    ProcessChartBlock(f, Ramp(block++));
    if (!f.mpuLoggingOn) cmdMpuFileReset_Click(f);  // past the cap: start again
  }
  CountSamples(state, int64_t{block} * 30);
}
BENCHMARK(BM_ChartBlockWithLog);

// The chart alone (logging off): filter, limit check, trace.
void BM_ChartBlockWithoutLog(benchmark::State& state) {
  Form1Model f;
  f.chart.Check2.value = 1;
  f.chart.opt_filter = 3;
  int block = 0;
  for (auto _ : state) ProcessChartBlock(f, Ramp(block++));
  CountSamples(state, int64_t{block} * 30);
}
BENCHMARK(BM_ChartBlockWithoutLog);

// A block appended and the chart drawn (540 x 300 pixels) over the given span: the cost of one
// poll on the screen.
void BM_ChartDrawsBlock(benchmark::State& state) {
  StripChart chart;
  chart.setCaption("Frequency in Hertz");
  chart.setHorizontalSpan(static_cast<int16_t>(state.range(0)));
  StripChartWidget widget(chart);
  widget.setSmoothScrolling(false);
  widget.resize(540, 300);
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<double> samples(30);
  int block = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 3000 + (block * 30 + static_cast<int>(i)) % 400;
    chart.AppendSamples(samples, 0);
    widget.render(&image);
    ++block;
  }
  CountSamples(state, int64_t{block} * 30);
}
BENCHMARK(BM_ChartDrawsBlock)->Arg(500)->Arg(2000)->Arg(6000);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
