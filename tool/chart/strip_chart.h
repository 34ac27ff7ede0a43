// The strip chart of the recorder view (`Strip1`): the settings the tool passes to it, by the
// member numbers the tool uses, and the trace of speed samples it appends. The chart keeps the
// newest samples up to the longest span it can show; the widget over it draws the newest
// HorizontalSpan() samples between the low and high limits, one sample per step from left to
// right, the newest at the right edge.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

class StripChart : public QObject {
  Q_OBJECT

 public:
  // Colours as the tool passes them: 0xBBGGRR.
  using OleColor = uint32_t;
  static constexpr OleColor kBlack = 0x000000;
  static constexpr OleColor kRed = 0x0000FF;
  // Samples kept: the longest span a 16-bit setting can ask for.
  static constexpr int kTraceCapacity = 32767;

  explicit StripChart(QObject* parent = nullptr);

  // 22: samples across the chart (100 per second of the governor's sample clock). Values below 1
  // are taken as 1.
  int16_t HorizontalSpan() const { return span_; }
  void setHorizontalSpan(int16_t samples);
  // 24: samples the view stands back from the newest (0: the newest sample at the right edge).
  int16_t ScrollBack() const { return scrollBack_; }
  void setScrollBack(int16_t samples);
  // 30: vertical scale mode; 0 (the only value the tool passes): the fixed limits below.
  int16_t ScaleMode() const { return scaleMode_; }
  void setScaleMode(int16_t mode);
  // 32 and 33: the vertical limits; they read back as set.
  double LowLimit() const { return low_; }
  void setLowLimit(double value);
  double HighLimit() const { return high_; }
  void setHighLimit(double value);
  // 35: horizontal grid lines divide the vertical range into this many bands (below 1: none).
  int16_t GridDivisions() const { return gridDivisions_; }
  void setGridDivisions(int16_t divisions);
  // 36: decimals of the vertical axis labels (clamped to 0..6 when drawn).
  int16_t LabelDecimals() const { return labelDecimals_; }
  void setLabelDecimals(int16_t decimals);
  // 58: caption placement; 0: at the top of the chart, any other value: not drawn.
  int16_t CaptionPlacement() const { return captionPlacement_; }
  void setCaptionPlacement(int16_t placement);

  OleColor BackColor() const { return backColor_; }
  void setBackColor(OleColor color);
  const QString& Caption() const { return caption_; }
  void setCaption(const QString& text);

  // 127: empties the trace.
  void ClearTrace();
  // 128: appends samples, oldest first, to trace `trace`; the chart has one trace, number 0, and
  // ignores samples for any other.
  void AppendSamples(std::span<const double> samples, int16_t trace);

  // Samples kept (at most kTraceCapacity) and the i-th of them, 0 the oldest kept.
  int sampleCount() const { return count_; }
  double sample(int i) const;
  // The newest `n` samples kept (fewer while fewer are kept), oldest first.
  std::vector<double> newestSamples(int n) const;
  // Samples appended since the chart was made (not reset by ClearTrace).
  int64_t appendedTotal() const { return appendedTotal_; }

 signals:
  // A setting or the trace changed.
  void changed();

 private:
  int16_t span_ = 2000;
  int16_t scrollBack_ = 0;
  int16_t scaleMode_ = 0;
  double low_ = 0.0;
  double high_ = 6000.0;
  int16_t gridDivisions_ = 10;
  int16_t labelDecimals_ = 0;
  int16_t captionPlacement_ = 0;
  OleColor backColor_ = kBlack;
  QString caption_;
  std::vector<double> ring_;
  int head_ = 0;  // where the next sample goes
  int count_ = 0;
  int64_t appendedTotal_ = 0;
};
