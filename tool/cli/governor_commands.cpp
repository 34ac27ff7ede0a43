// identify, read and write.
#include <cstdio>

#include "tool/cli/cli_commands.h"
#include "tool/cli/cli_session.h"
#include "tool/cli/command_line.h"
#include "tool/cli/identity_report.h"
#include "tool/files/file_messages.h"
#include "tool/files/setup_file.h"
#include "tool/model/form1_model.h"

namespace {

// Time a Write All may take beyond the time-out: a write given up costs six ticks.
constexpr int kWriteAllowanceMs = 2000;

void PrintLines(const QStringList& lines) {
  for (const QString& line : lines) std::printf("%s\n", qPrintable(line));
  std::fflush(stdout);
}

// Reports what Write All's end means for the exit status; the model's own message (different
// governor, parameters not written, ...) has been shown already.
int WriteAllStatus(WriteAllEnd end, const CliOptions& options) {
  switch (end) {
    case WriteAllEnd::Written:
      return kExitOk;
    case WriteAllEnd::None:
      Complain(QStringLiteral("Write All did not end within the time allowed (--timeout %1)")
                   .arg(options.timeoutMs / kMillisecondsPerSecond));
      return kExitFailed;
    default:
      return kExitFailed;
  }
}

// "Parameter 4 Gain" from the table's name cell ("4 Gain"), or the number alone without a name.
QString ParameterLabel(const VerifyMismatch& m) {
  const QString number = QString::number(m.param + 1);
  const QString name = m.name.trimmed();
  if (name.isEmpty()) return QStringLiteral("Parameter ") + number;
  if (name.startsWith(number + QLatin1Char(' '))) return QStringLiteral("Parameter ") + name;
  return QStringLiteral("Parameter %1 (%2)").arg(number, name);
}

int VerifyWritten(HeadlessSession& session, const CliOptions& options, const QStringList& written) {
  const ReadOutcome outcome = session.readAll(options.timeoutMs);
  if (outcome != ReadOutcome::Read) {
    ReportReadOutcome(session, options, outcome);
    Complain(QStringLiteral("the values written could not be read back"));
    return kExitFailed;
  }
  const std::vector<VerifyMismatch> mismatches = session.compareValues(written);
  if (mismatches.empty()) return kExitOk;
  Complain(QStringLiteral("these parameters do not hold the values written:"));
  for (const VerifyMismatch& m : mismatches) {
    std::fprintf(stderr, "%s: written %s, the governor holds %s\n", qPrintable(ParameterLabel(m)),
                 qPrintable(m.written), qPrintable(m.readBack));
  }
  return kExitFailed;
}

}  // namespace

int RunIdentify(const CliOptions& options) {
  HeadlessSession session;
  const ReadOutcome outcome = StartSession(session, options);
  // Whatever the governor reported is printed, even when its configuration could not be used.
  PrintLines(IdentityLines(session.model()));
  if (outcome == ReadOutcome::Read || outcome == ReadOutcome::Incomplete) return kExitOk;
  ReportReadOutcome(session, options, outcome);
  return kExitFailed;
}

int RunRead(const CliOptions& options) {
  if (!SetupFileNameUsable(options.file)) return kExitUsage;
  HeadlessSession session;
  if (!ReadWholeGovernor(session, options)) return kExitFailed;
  const QString error = SaveSetupFile(session.model(), options.file);
  if (!error.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return kExitUsage;
  }
  return kExitOk;
}

int RunWrite(const CliOptions& options) {
  if (!SetupFileReadable(options.file)) return kExitUsage;
  HeadlessSession session;
  if (!ReadWholeGovernor(session, options)) return kExitFailed;
  Form1Model& f = session.model();
  const QString error = OpenSetupFile(f, options.file);
  if (!error.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    // A file for another governor is a mismatch with the one connected; anything else is the file's.
    return error == QLatin1String(kDifferentProduct) ? kExitFailed : kExitUsage;
  }
  const QStringList written = session.valueTexts();
  const int writeTimeoutMs = options.timeoutMs + f.paramCount * kWriteAllowanceMs;
  const int status = WriteAllStatus(session.writeAll(writeTimeoutMs), options);
  if (status != kExitOk || !options.verify) return status;
  return VerifyWritten(session, options, written);
}
