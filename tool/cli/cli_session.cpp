#include "tool/cli/cli_session.h"

#include <cstdio>

#include "tool/model/form1_model.h"

namespace {

QString LinkStatusNote(const Form1Model& f) {
  const QString status = f.statusBarText.trimmed();
  return status.isEmpty() ? QString() : QStringLiteral(" (link status: %1)").arg(status);
}

}  // namespace

void Complain(const QString& text) { std::fprintf(stderr, "kelmora: %s\n", qPrintable(text)); }

ReadOutcome StartSession(HeadlessSession& session, const CliOptions& options) {
  // The window's message boxes, with their texts as they are.
  session.onMessage = [](const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
  };
  session.start(options.port);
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
                   .arg(LinkStatusNote(f)));
      return;
    case ReadOutcome::Failed:
      if (f.txtrd_model_num.isEmpty()) {
        Complain(QStringLiteral("no governor identified on COM%1%2").arg(f.selectedPort).arg(LinkStatusNote(f)));
      } else {
        Complain(QStringLiteral("TLV-%1 on COM%2 was identified, but its parameters were not read")
                     .arg(f.txtrd_model_num)
                     .arg(f.selectedPort));
      }
      return;
    case ReadOutcome::Incomplete:
      Complain(QStringLiteral("Read All did not complete: %1 block reads went unanswered%2")
                   .arg(f.exchange.readAll.blocksFailed)
                   .arg(LinkStatusNote(f)));
      return;
  }
}
