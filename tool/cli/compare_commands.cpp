// diff, and write --dry-run: the governor read, the file checked as File > Open checks it, and
// the two set side by side; nothing is written to the governor or to any file.
#include <cstdio>
#include <optional>

#include "tool/cli/cli_commands.h"
#include "tool/cli/cli_session.h"
#include "tool/cli/command_line.h"
#include "tool/cli/comparison_report.h"
#include "tool/cli/csv_writer.h"
#include "tool/files/file_messages.h"
#include "tool/files/setup_compare.h"

namespace {

// Why a comparison was not made.
enum class CompareFailure { File, OtherGovernor, Governor };

struct CompareRun {
  std::optional<CompareFailure> failure;
  SetupComparison comparison;
};

// Reads the governor and compares the file with it; what stopped it has been told.
CompareRun CompareWithGovernor(const CliOptions& options) {
  if (!SetupFileReadable(options.file)) return {CompareFailure::File, {}};
  HeadlessSession session;
  if (!ReadWholeGovernor(session, options)) return {CompareFailure::Governor, {}};
  CompareRun run{std::nullopt, CompareSetupFile(session.model(), options.file)};
  if (!run.comparison.error.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(run.comparison.error));
    run.failure = run.comparison.error == QLatin1String(kDifferentProduct) ? CompareFailure::OtherGovernor
                                                                            : CompareFailure::File;
  }
  return run;
}

void PrintLines(const QStringList& lines) {
  for (const QString& line : lines) std::printf("%s\n", qPrintable(line));
  std::fflush(stdout);
}

}  // namespace

int RunDiff(const CliOptions& options) {
  const CompareRun run = CompareWithGovernor(options);
  // 1 means "differs" here, so anything that stops the comparison is 2.
  if (run.failure) return kExitUsage;
  const SetupComparison& comparison = run.comparison;
  if (options.csv) {
    CsvWriter csv(stdout);
    for (const QStringList& row : ComparisonCsv(comparison.rows)) {
      if (!csv.writeRow(row)) {
        Complain(QStringLiteral("cannot write to standard output"));
        return kExitUsage;
      }
    }
  } else {
    PrintLines(ComparisonTable(comparison.rows) << QString() << ComparisonSummary(comparison));
  }
  return comparison.differing() == 0 ? kExitOk : kExitFailed;
}

int RunWriteDryRun(const CliOptions& options) {
  const CompareRun run = CompareWithGovernor(options);
  if (run.failure) {
    // As write: a file for another governor is a mismatch with the one connected.
    return *run.failure == CompareFailure::File ? kExitUsage : kExitFailed;
  }
  const SetupComparison& comparison = run.comparison;
  std::vector<ParamComparison> changes;
  for (const ParamComparison& row : comparison.rows) {
    if (row.differs) changes.push_back(row);
  }
  if (changes.empty()) {
    PrintLines({QStringLiteral("Nothing would change: the governor holds every value of the file "
                               "(%1 parameters would be written). Nothing was written.")
                    .arg(comparison.rows.size())});
    return kExitOk;
  }
  PrintLines(QStringList{QStringLiteral("Write All would write %1 parameters; these %2 would change "
                                        "(Governor: now, File: after):")
                             .arg(comparison.rows.size())
                             .arg(changes.size())}
             << ComparisonTable(changes) << QStringLiteral("Nothing was written."));
  return kExitOk;
}
