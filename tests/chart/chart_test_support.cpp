/*
 * Reads speed logs back as lines and prepares RecorderFixture: the model logs into a temporary
 * folder, collects message boxes, sees 1 GiB free and opens the recorder view.
 */
#include "chart_test_support.h"

#include <QFile>

namespace charttest {

QStringList LogLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
  // A final CR LF leaves an empty last piece; dropping it makes n terminated lines give n entries.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

void RecorderFixture::SetUp() {
  ASSERT_TRUE(dir.isValid());
  f.appDir = dir.path();
  f.mpuFileName = logPath(QStringLiteral("MPU_DATA00.CSV"));
  f.messageBox = [this](const QString& text) { messages << text; };
  f.chart.logLimits.freeBytes = [](const QString&) { return std::optional<uint64_t>(1ull << 30); };
  ShowChartRecorder(f);
}

}  // namespace charttest
