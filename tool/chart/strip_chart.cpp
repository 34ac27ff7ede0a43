/*
 * Holds the chart's settings and a fixed ring of the newest samples. Each setter stores its value
 * (span and scroll-back raised to their lower bounds) and emits changed(). AppendSamples writes
 * each sample at head_ and wraps it round, count_ stops growing at kTraceCapacity, and sample()
 * and newestSamples() find the oldest kept sample from head_ and count_.
 */
#include "tool/chart/strip_chart.h"

#include <algorithm>

StripChart::StripChart(QObject* parent)
    : QObject(parent), ring_(static_cast<size_t>(kTraceCapacity)) {}

void StripChart::setHorizontalSpan(int16_t samples) {
  // 0 or -5 becomes 1; the widget still guards its own step against span - 1 being 0.
  span_ = std::max<int16_t>(samples, 1);
  emit changed();
}

void StripChart::setScrollBack(int16_t samples) {
  scrollBack_ = std::max<int16_t>(samples, 0);
  emit changed();
}

void StripChart::setScaleMode(int16_t mode) {
  scaleMode_ = mode;
  emit changed();
}

void StripChart::setLowLimit(double value) {
  low_ = value;
  emit changed();
}

void StripChart::setHighLimit(double value) {
  high_ = value;
  emit changed();
}

void StripChart::setGridDivisions(int16_t divisions) {
  gridDivisions_ = divisions;
  emit changed();
}

void StripChart::setLabelDecimals(int16_t decimals) {
  labelDecimals_ = decimals;
  emit changed();
}

void StripChart::setCaptionPlacement(int16_t placement) {
  captionPlacement_ = placement;
  emit changed();
}

void StripChart::setBackColor(OleColor color) {
  // Only the back colour skips the signal when the value is unchanged; every other setter emits
  // even for the same value.
  if (color == backColor_) return;
  backColor_ = color;
  emit changed();
}

void StripChart::setCaption(const QString& text) {
  caption_ = text;
  emit changed();
}

// The ring's contents and appendedTotal_ stay, so a clear is not seen as a new block by a watcher
// of appendedTotal().
void StripChart::ClearTrace() {
  head_ = 0;
  count_ = 0;
  emit changed();
}

void StripChart::AppendSamples(std::span<const double> samples, int16_t trace) {
  if (trace != 0 || samples.empty()) return;
  for (double value : samples) {
    ring_[static_cast<size_t>(head_)] = value;
    // More than kTraceCapacity samples in one call overwrite their own earliest ones; head_ still
    // ends just past the last.
    head_ = (head_ + 1) % kTraceCapacity;
  }
  const auto added = static_cast<int64_t>(samples.size());
  // Summed in 64 bits so that a huge block cannot overflow before the cap.
  count_ = static_cast<int>(std::min<int64_t>(count_ + added, kTraceCapacity));
  appendedTotal_ += added;
  emit changed();
}

double StripChart::sample(int i) const {
  if (i < 0 || i >= count_) return 0.0;
  // With head_ 5 and count_ 10, oldest is (5 - 10 + 32767) % 32767 = 32762, and i = 9 wraps to
  // index 4.
  const int oldest = (head_ - count_ + kTraceCapacity) % kTraceCapacity;
  return ring_[static_cast<size_t>((oldest + i) % kTraceCapacity)];
}

std::vector<double> StripChart::newestSamples(int n) const {
  // A negative n gives an empty vector; n above count_ gives every kept sample.
  const int taken = std::clamp(n, 0, count_);
  std::vector<double> out;
  out.reserve(static_cast<size_t>(taken));
  for (int i = count_ - taken; i < count_; ++i) out.push_back(sample(i));
  return out;
}
