// The strip chart drawn on the window: the trace of the newest samples scrolling from right to
// left between the chart's limits, with a grid, axis labels and the caption, on the chart's back
// colour. A block of samples that arrives is drawn in over the time the previous block took to
// come, so that the trace moves on smoothly instead of jumping once per poll.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class StripChart;

class StripChartWidget : public QWidget {
  Q_OBJECT

 public:
  explicit StripChartWidget(StripChart& chart, QWidget* parent = nullptr);

  // Off: every block is drawn at once (for pictures that must not depend on timing).
  void setSmoothScrolling(bool on);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void chartChanged();
  // Samples of the newest block not drawn yet (0 once the block is drawn in).
  double samplesHeldBack() const;

  StripChart& chart_;
  bool smooth_ = true;
  QTimer frameTimer_;
  QElapsedTimer sinceBlock_;
  qint64 blockIntervalMs_ = 0;
  int64_t lastAppended_ = 0;
  int lastBlockSize_ = 0;
};
