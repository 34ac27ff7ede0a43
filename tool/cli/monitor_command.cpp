// monitor: the status view polled and written out as CSV rows.
#include <QDateTime>
#include <QElapsedTimer>
#include <cstdio>

#include "tool/cli/cli_commands.h"
#include "tool/cli/cli_session.h"
#include "tool/cli/command_line.h"
#include "tool/cli/csv_writer.h"
#include "tool/cli/status_rows.h"
#include "tool/model/form1_model.h"

namespace {

bool UsesStandardOutput(const QString& file) { return file.isEmpty() || file == QLatin1String("-"); }

// Why no status values came for `seconds`: the link status of the last failed poll says what the
// governor did (no answer, bad checksums, exceptions, ...).
QString NoValuesText(const Form1Model& f, int seconds) {
  const QString status = f.statusBarText.trimmed();
  if (status.isEmpty() || status == QLatin1String("OK 0")) {
    return QStringLiteral("the governor did not answer for %1 s").arg(seconds);
  }
  return QStringLiteral("no status values for %1 s (link status: %2)").arg(seconds).arg(status);
}

struct MonitorRun {
  int rows = 0;
  bool writeFailed = false;
  QElapsedTimer sinceRow;     // since the last row written
  QElapsedTimer sinceAnswer;  // since the last status read answered
  QString linkStatus;         // the link status last reported
};

// Each change of the link status goes to standard error, so that whoever reads the rows sees why
// they stop ("COM1: port lost (adapter unplugged?) 273") and when they resume ("OK 0").
void ReportLinkStatusChange(const Form1Model& f, MonitorRun& run) {
  if (f.statusBarText == run.linkStatus) return;
  run.linkStatus = f.statusBarText;
  Complain(QStringLiteral("link status: %1").arg(run.linkStatus));
}

}  // namespace

int RunMonitor(const CliOptions& options) {
  std::FILE* out = stdout;
  if (!UsesStandardOutput(options.file)) {
    out = std::fopen(options.file.toLocal8Bit().constData(), "w");
    if (out == nullptr) {
      Complain(QStringLiteral("%1: cannot write the file").arg(options.file));
      return kExitUsage;
    }
  }
  struct Closer {
    std::FILE* file;
    ~Closer() {
      if (file != stdout) std::fclose(file);
    }
  } closer{out};

  // SIGINT and SIGTERM end the monitoring cleanly (the rows written so far stay whole).
  const std::atomic<bool>& stopRequested = CatchStopSignals();
  HeadlessSession session;
  const ReadOutcome outcome = StartSession(session, options);
  if (outcome != ReadOutcome::Read && outcome != ReadOutcome::Incomplete) {
    ReportReadOutcome(session, options, outcome);
    return kExitFailed;
  }
  const Form1Model& f = session.model();
  if (f.monitoredCount <= 0) {
    Complain(QStringLiteral("this governor reports no status values"));
    return kExitFailed;
  }

  CsvWriter csv(out);
  if (!csv.writeRow(QStringList{QStringLiteral("Time")} + StatusColumnNames(f))) {
    Complain(QStringLiteral("%1: cannot write the file").arg(options.file));
    return kExitUsage;
  }
  MonitorRun run;
  run.linkStatus = f.statusBarText;
  run.sinceAnswer.start();
  session.startMonitoring([&] {
    run.sinceAnswer.restart();
    if (run.sinceRow.isValid() && run.sinceRow.elapsed() < options.intervalMs) return;
    run.sinceRow.restart();
    const QString time = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    if (!csv.writeRow(QStringList{time} + StatusValues(f))) run.writeFailed = true;
    ++run.rows;
  });
  QElapsedTimer clock;
  clock.start();
  const qint64 runMs = static_cast<qint64>(options.seconds) * kMillisecondsPerSecond;
  session.runUntil(
      [&] {
        ReportLinkStatusChange(f, run);
        return stopRequested.load() || run.writeFailed || (options.count > 0 && run.rows >= options.count) ||
               (runMs > 0 && clock.elapsed() >= runMs) || run.sinceAnswer.elapsed() >= options.timeoutMs;
      },
      -1);
  if (run.writeFailed) {
    Complain(QStringLiteral("%1: cannot write the file").arg(options.file.isEmpty() ? "-" : options.file));
    return kExitFailed;
  }
  if (run.sinceAnswer.elapsed() >= options.timeoutMs && !stopRequested.load()) {
    Complain(NoValuesText(f, options.timeoutMs / kMillisecondsPerSecond));
    return kExitFailed;
  }
  return kExitOk;
}
