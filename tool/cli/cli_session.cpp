/*
 * Prepares the governor for a command and reports what went wrong. StartSession sends the model's
 * message boxes to standard error, starts the session on the chosen port, warns when the
 * remembered port could not be used, and then waits for the start-up Read All. ReportReadOutcome
 * turns any outcome other than Read into one line on standard error. That line uses the session's
 * first failure, or else the model's status bar text. ReadWholeGovernor joins the two, the file
 * checks run before any session exists, and CatchStopSignals installs handlers that only set an
 * atomic flag for long-running commands to poll.
 */
#include "tool/cli/cli_session.h"

#include <QFileInfo>
#include <csignal>
#include <cstdio>

#include "tool/files/setup_file.h"
#include "tool/model/form1_model.h"

namespace {

// Only RequestStop sets this, from inside a signal handler. Commands read it through the reference
// that CatchStopSignals returns.
std::atomic<bool> stopRequested{false};

// The handler does nothing except store the flag. Its int argument, the signal number, is ignored.
void RequestStop(int) { stopRequested.store(true); }

// ": <the first failure of the session>", or nothing when no transaction failed.
QString FailureNote(const HeadlessSession& session) {
  return session.firstFailure().isEmpty() ? QString() : QStringLiteral(": ") + session.firstFailure();
}

// What explains a failed outcome: the first failure of the session, else the link status.
QString LinkStatusNote(const HeadlessSession& session) {
  // The first failure comes first because it names the transaction that failed. The status bar
  // text is only the fallback, and it is trimmed so that a blank status adds no note at all.
  if (!session.firstFailure().isEmpty()) return FailureNote(session);
  const QString status = session.model().statusBarText.trimmed();
  return status.isEmpty() ? QString() : QStringLiteral(" (link status: %1)").arg(status);
}

}  // namespace

void Complain(const QString& text) { std::fprintf(stderr, "kelmora: %s\n", qPrintable(text)); }

ReadOutcome StartSession(HeadlessSession& session, const CliOptions& options) {
  // The window's message boxes, with their texts as they are.
  session.onMessage = [](const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    // Flushed at once so the model's messages stay in order with the complaints written after
    // them.
    std::fflush(stderr);
  };
  // start() must run before commPortProblem() is asked, because start() is what reads the
  // remembered port file and fills in the problem text.
  session.start(options.port);
  if (!session.commPortProblem().isEmpty()) {
    // selectedPort is the port the model actually chose after start(), so the warning names the
    // port really in use.
    Complain(QStringLiteral("%1; using COM%2").arg(session.commPortProblem()).arg(session.model().selectedPort));
  }
  return session.waitForStartupRead(options.timeoutMs);
}

void ReportReadOutcome(const HeadlessSession& session, const CliOptions& options, ReadOutcome outcome) {
  const Form1Model& f = session.model();
  switch (outcome) {
    case ReadOutcome::Read:
      return;
    case ReadOutcome::TimedOut:
      Complain(QStringLiteral("no governor answered on COM%1 within %2 s%3")
                   .arg(f.selectedPort)
                   .arg(options.timeoutMs / kMillisecondsPerSecond)
                   .arg(LinkStatusNote(session)));
      return;
    case ReadOutcome::Failed:
      // An empty model number means identification never finished. A non-empty one means the
      // governor answered but its parameters did not arrive, so only the failure note explains it.
      if (f.txtrd_model_num.isEmpty()) {
        Complain(QStringLiteral("no governor identified on COM%1%2").arg(f.selectedPort).arg(LinkStatusNote(session)));
      } else {
        Complain(QStringLiteral("TLV-%1 on COM%2 was identified, but its parameters were not read%3")
                     .arg(f.txtrd_model_num)
                     .arg(f.selectedPort)
                     .arg(FailureNote(session)));
      }
      return;
    case ReadOutcome::Incomplete:
      Complain(QStringLiteral("Read All did not complete: %1 block reads went unanswered%2")
                   .arg(f.exchange.readAll.blocksFailed)
                   .arg(LinkStatusNote(session)));
      return;
  }
}

bool ReadWholeGovernor(HeadlessSession& session, const CliOptions& options) {
  const ReadOutcome outcome = StartSession(session, options);
  // Incomplete counts as a failure here, because callers need every block of the table.
  if (outcome == ReadOutcome::Read) return true;
  ReportReadOutcome(session, options, outcome);
  return false;
}

bool SetupFileNameUsable(const QString& path) {
  if (HasSetupFileName(path)) return true;
  Complain(QStringLiteral("%1: a setup data file's name ends in \"txt\"").arg(path));
  return false;
}

bool SetupFileReadable(const QString& path) {
  const QFileInfo file(path);
  // isFile() is false for directories and for missing paths, so both are reported as unreadable.
  if (!file.isFile() || !file.isReadable()) {
    Complain(QStringLiteral("%1: cannot read the file").arg(path));
    return false;
  }
  // The name is checked only once the file is known to be readable, so a missing file gets one
  // complaint, not two.
  return SetupFileNameUsable(path);
}

const std::atomic<bool>& CatchStopSignals() {
  // The handler stores into this flag, and the assertion rejects at compile time a platform where
  // atomic<bool> is not lock-free.
  static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
  struct sigaction action {};
  action.sa_handler = RequestStop;
  // No other signals are blocked while the handler runs; the empty initialiser leaves sa_flags at
  // zero.
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // The same static flag is returned on every call, and installing the handlers again does not
  // reset it.
  return stopRequested;
}
