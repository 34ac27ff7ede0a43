/*
 * Draws a StripChart and slides each new block of samples in. chartChanged() detects a block
 * through appendedTotal(), records its size and the time since the previous block, and when smooth
 * scrolling is on and that time is at most a second it starts the 30 ms frame timer.
 * samplesHeldBack() shrinks linearly from the block size to 0 over that time, and paintEvent()
 * shifts the trace right by that many sample steps. paintEvent() lays out the caption, the label
 * strip and the plot, draws the grid and labels, then the points from TracePoints, which reduces a
 * dense trace to per-column extremes.
 */
#include "tool/chart/strip_chart_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "tool/chart/strip_chart.h"

namespace {

constexpr int kFrameMs = 30;
constexpr qint64 kLongestSmoothBlockMs = 1000;
constexpr int kAxisWidth = 46;
constexpr int kCaptionHeight = 18;
constexpr int kMargin = 6;
constexpr int kMaxLabelDecimals = 6;
const QColor kGridColour(60, 90, 60);
const QColor kLabelColour(200, 200, 200);
const QColor kTraceColour(80, 255, 80);

// The low byte is red: kRed 0x0000FF gives QColor(255, 0, 0).
QColor FromOleColor(uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// Maps a value to a y coordinate of the plot, values beyond the limits onto its edges.
struct VerticalMap {
  double low;
  double high;
  QRectF plot;

  double y(double value) const {
    // When high is not above low the range becomes 1 centred on low, so low = high = 5 puts a
    // value of 5 at mid-height and any other value on an edge.
    const double range = high > low ? high - low : 1.0;
    const double centre = high > low ? low : low - 0.5;
    const double share = std::clamp((value - centre) / range, 0.0, 1.0);
    // A NaN sample is drawn on the bottom edge.
    return std::isnan(value) ? plot.bottom() : plot.bottom() - share * plot.height();
  }
};

void DrawGridAndLabels(QPainter& painter, const StripChart& chart, const QRectF& plot) {
  painter.setPen(QPen(kGridColour, 1));
  const int verticalLines = 10;
  for (int i = 0; i <= verticalLines; ++i) {
    const double x = plot.left() + plot.width() * i / verticalLines;
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  }
  // Below one band there are no lines, only the labels of the two limits.
  const int bands = chart.GridDivisions();
  // At least one division, so that the two limit labels are drawn and nothing is divided by zero.
  const int divisions = std::max(bands, 1);
  const int decimals = std::clamp<int>(chart.LabelDecimals(), 0, kMaxLabelDecimals);
  const QFontMetrics metrics = painter.fontMetrics();
  for (int i = 0; i <= divisions; ++i) {
    const double y = plot.bottom() - plot.height() * i / divisions;
    if (bands >= 1) {
      painter.setPen(QPen(kGridColour, 1));
      painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    // Labels use the limits as set, even when high is not above low, unlike VerticalMap.
    const double value = chart.LowLimit() + (chart.HighLimit() - chart.LowLimit()) * i / divisions;
    painter.setPen(kLabelColour);
    const QRectF box(0, y - metrics.height() / 2.0, plot.left() - 4, metrics.height());
    painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, QString::number(value, 'f', decimals));
  }
}

// The trace as a line through the samples. Where several samples share one pixel column (a
// dense trace) their lowest and highest are joined, so that no peak is lost however long the
// span.
struct Trace {
  QPolygonF points;
  bool dense = false;
};

Trace TracePoints(const std::vector<double>& samples, double heldBack, int span, const VerticalMap& map) {
  Trace trace;
  QPolygonF& points = trace.points;
  if (samples.empty()) return trace;
  // Pixels per sample step: a 468-pixel plot and a span of 2000 give 468 / 1999 ≈ 0.23, a dense
  // trace; a span of 100 gives ≈ 4.7.
  const double step = map.plot.width() / std::max(span - 1, 1);
  const auto n = static_cast<int>(samples.size());
  // The newest sample sits heldBack steps right of the plot's right edge, where the clip hides it
  // until the hold-back runs out.
  const auto xOf = [&](int i) { return map.plot.right() - (n - 1 - i - heldBack) * step; };
  if (step >= 0.5) {
    for (int i = 0; i < n; ++i) points << QPointF(xOf(i), map.y(samples[static_cast<size_t>(i)]));
    return trace;
  }
  trace.dense = true;
  int i = 0;
  while (i < n) {
    const double column = std::floor(xOf(i));
    double lowest = samples[static_cast<size_t>(i)];
    double highest = lowest;
    const double first = lowest;
    int j = i + 1;
    // x grows with i, so the samples of one pixel column are consecutive.
    for (; j < n && std::floor(xOf(j)) == column; ++j) {
      lowest = std::min(lowest, samples[static_cast<size_t>(j)]);
      highest = std::max(highest, samples[static_cast<size_t>(j)]);
    }
    const double last = samples[static_cast<size_t>(j - 1)];
    // Enter at the first value, visit the extremes in the order the trace went, leave at the last.
    points << QPointF(column, map.y(first));
    // First 10, then 2, 30, last 25: last ≥ first, so the points go 10, 2, 30, 25.
    if (last >= first) {
      points << QPointF(column, map.y(lowest)) << QPointF(column, map.y(highest));
    } else {
      points << QPointF(column, map.y(highest)) << QPointF(column, map.y(lowest));
    }
    points << QPointF(column, map.y(last));
    i = j;
  }
  return trace;
}

}  // namespace

StripChartWidget::StripChartWidget(StripChart& chart, QWidget* parent)
    : QWidget(parent), chart_(chart), lastAppended_(chart.appendedTotal()) {
  // paintEvent fills the whole rectangle before drawing.
  setAttribute(Qt::WA_OpaquePaintEvent);
  frameTimer_.setInterval(kFrameMs);
  connect(&frameTimer_, &QTimer::timeout, this, [this] {
    // The frame that finds nothing held back still repaints, drawing the block fully in, and stops
    // the timer.
    if (samplesHeldBack() <= 0.0) frameTimer_.stop();
    update();
  });
  connect(&chart_, &StripChart::changed, this, &StripChartWidget::chartChanged);
}

void StripChartWidget::setSmoothScrolling(bool on) {
  smooth_ = on;
  if (!on) {
    frameTimer_.stop();
    // With blockIntervalMs_ 0, samplesHeldBack() gives 0, so the next paint shows every sample.
    blockIntervalMs_ = 0;
  }
  update();
}

QSize StripChartWidget::sizeHint() const { return {520, 160}; }

void StripChartWidget::chartChanged() {
  const int64_t appended = chart_.appendedTotal();
  if (appended != lastAppended_) {
    // Capped because no more than kTraceCapacity samples are kept.
    lastBlockSize_ = static_cast<int>(std::min<int64_t>(appended - lastAppended_, StripChart::kTraceCapacity));
    lastAppended_ = appended;
    // On the first block the clock is not running yet, so the interval is made longer than a
    // second and that block is drawn at once. Later blocks 250 ms apart give an interval of 250.
    const qint64 interval = sinceBlock_.isValid() ? sinceBlock_.restart() : kLongestSmoothBlockMs + 1;
    if (!sinceBlock_.isValid()) sinceBlock_.start();
    blockIntervalMs_ = smooth_ && interval <= kLongestSmoothBlockMs ? interval : 0;
    if (blockIntervalMs_ > 0) frameTimer_.start();
  }
  update();
}

double StripChartWidget::samplesHeldBack() const {
  if (blockIntervalMs_ <= 0 || !sinceBlock_.isValid()) return 0.0;
  const double shown = static_cast<double>(sinceBlock_.elapsed()) / static_cast<double>(blockIntervalMs_);
  // A block of 25 samples, an interval of 250 ms and 100 ms elapsed: shown 0.4, so 15 samples are
  // still held back.
  return shown >= 1.0 ? 0.0 : lastBlockSize_ * (1.0 - shown);
}

void StripChartWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), FromOleColor(chart_.BackColor()));

  const bool captionShown = chart_.CaptionPlacement() == 0 && !chart_.Caption().isEmpty();
  const int top = captionShown ? kCaptionHeight : kMargin;
  // The plot is at least 1 × 1 however small the widget.
  const QRectF plot(kAxisWidth, top, std::max(width() - kAxisWidth - kMargin, 1),
                    std::max(height() - top - kMargin, 1));
  if (captionShown) {
    painter.setPen(Qt::white);
    painter.drawText(QRectF(kAxisWidth, 0, plot.width(), kCaptionHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, chart_.Caption());
  }
  DrawGridAndLabels(painter, chart_, plot);

  const int span = chart_.HorizontalSpan();
  // One block's worth and one sample more than the span, so that the line still reaches the left
  // edge while the newest samples are held back past the right one.
  const int wanted = span + lastBlockSize_ + 1;
  std::vector<double> samples = chart_.newestSamples(wanted + chart_.ScrollBack());
  // Drops the ScrollBack() newest samples; while scrolled back the hold-back shift is not applied
  // either.
  samples.resize(samples.size() - std::min<size_t>(samples.size(), static_cast<size_t>(chart_.ScrollBack())));
  const VerticalMap map{chart_.LowLimit(), chart_.HighLimit(), plot};
  const Trace trace = TracePoints(samples, chart_.ScrollBack() == 0 ? samplesHeldBack() : 0.0, span, map);

  // A dense trace is drawn with a thin pen, pixel column by pixel column; a sparse one smoothly.
  painter.setClipRect(plot.adjusted(0, -1, 0, 1));
  painter.setRenderHint(QPainter::Antialiasing, !trace.dense);
  painter.setPen(trace.dense ? QPen(kTraceColour, 1) : QPen(kTraceColour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPolyline(trace.points);
}
