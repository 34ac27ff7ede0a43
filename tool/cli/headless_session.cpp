/*
 * Drives the window's model without a window. The constructor attaches the link controls and
 * routes message boxes, and start() chooses the port and runs Form_Load, which begins
 * identification and Read All. Each wait presses a model button if needed, then spins a local
 * event loop through runUntil until the model's progress ends or the time limit passes.
 * waitForReadEnd sorts that end into a ReadOutcome, and valueTexts and compareValues read the
 * grid's Value cells to verify a write. The destructor tears the model down only if start() ran.
 */
#include "tool/cli/headless_session.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "tool/link/comm_port_file.h"
#include "tool/link/port_line.h"
#include "tool/model/monitoring.h"
#include "tool/model/read_all.h"
#include "tool/model/request_handlers.h"
#include "tool/model/startup.h"
#include "tool/model/write_all.h"
#include "tool/values/value_text.h"

namespace {

bool ReadEnded(const Form1Model& f) {
  // Finished and Failed both end a Read All; any other phase means it is still running.
  const ReadAllPhase phase = f.exchange.readAll.phase;
  return phase == ReadAllPhase::Finished || phase == ReadAllPhase::Failed;
}

QString CellText(const Form1Model& f, int p, ParamColumn column) {
  // ParamCell maps a parameter index and a column to that parameter's cell in the grid.
  const GridCell at = ParamCell(p, column);
  return f.MSFlexGrid1.TextMatrix(at.row, at.col);
}

}  // namespace

HeadlessSession::HeadlessSession() {
  AttachLinkControls(model_, ostrel_, serial_);
  model_.portSettingsPath = ServerSettingsPath(QCoreApplication::applicationDirPath());
  model_.messageBox = [this](const QString& text) {
    // Every message is recorded in messages_ before the optional callback runs.
    messages_ << text;
    if (onMessage) onMessage(text);
  };
}

HeadlessSession::~HeadlessSession() {
  // Without start(), Form_Load never ran, so there is nothing to unload.
  if (!started_) return;
  model_.Timer1.stop();
  Form_Unload(model_);
}

void HeadlessSession::start(int16_t port) {
  // Port 0 means the remembered port; ReadCommPortFile also fills commPortProblem_ when that file
  // cannot be used.
  model_.portForThisRun = port != 0 ? port : ReadCommPortFile(model_.commPortDir, &commPortProblem_);
  started_ = true;
  Form_Load(model_);
}

bool HeadlessSession::runUntil(const std::function<bool()>& done, int timeoutMs) {
  // When the condition already holds, no loop is entered and no timer is started.
  if (done()) return true;
  QEventLoop loop;
  // Whatever ends the wait happens in an event (a reply, a tick): the condition is looked at
  // each time the loop has handled what came and is about to sleep.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   &loop, [&] {
                     if (done()) loop.quit();
                   });
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  // A negative limit leaves the timer unstarted, so only the condition can end the loop.
  if (timeoutMs >= 0) limit.start(timeoutMs);
  loop.exec();
  // A message the model posted together with the end is shown before the caller goes on.
  QCoreApplication::sendPostedEvents();
  // The condition is checked again rather than assumed: after the timer fires it may still be
  // false, or posted events may have just made it true.
  return done();
}

ReadOutcome HeadlessSession::waitForReadEnd(int timeoutMs) {
  if (!runUntil([this] { return ReadEnded(model_); }, timeoutMs)) return ReadOutcome::TimedOut;
  const ReadAllProgress& progress = model_.exchange.readAll;
  // configMissing is tested before the block count, so an identified governor with no
  // configuration is Failed even when no block failed.
  if (progress.phase == ReadAllPhase::Failed || model_.configMissing) return ReadOutcome::Failed;
  // For example, 0 failed blocks gives Read, and 3 gives Incomplete.
  return progress.blocksFailed == 0 ? ReadOutcome::Read : ReadOutcome::Incomplete;
}

ReadOutcome HeadlessSession::waitForStartupRead(int timeoutMs) { return waitForReadEnd(timeoutMs); }

ReadOutcome HeadlessSession::readAll(int timeoutMs) {
  cmdReadAll_Click(model_);
  return waitForReadEnd(timeoutMs);
}

WriteAllEnd HeadlessSession::writeAll(int timeoutMs) {
  cmdWriteAll_Click(model_);
  // runUntil's result is not used: if the write did not finish in time, end is still None, and
  // callers read that as a timeout.
  runUntil([this] { return model_.exchange.writeAll.end != WriteAllEnd::None; }, timeoutMs);
  return model_.exchange.writeAll.end;
}

QStringList HeadlessSession::valueTexts() const {
  QStringList texts;
  // Bounded by both paramCount and kMaxParams, so an oversized paramCount cannot read rows beyond
  // the parameter rows.
  for (int p = 0; p < model_.paramCount && p < Form1Model::kMaxParams; ++p) {
    texts << CellText(model_, p, ParamColumn::Value);
  }
  return texts;
}

std::vector<VerifyMismatch> HeadlessSession::compareValues(const QStringList& written) const {
  std::vector<VerifyMismatch> mismatches;
  const QStringList now = valueTexts();
  for (int p = 0; p < now.size(); ++p) {
    // Parameters that are not present are skipped and never reported.
    if (!model_.paramPresent[static_cast<size_t>(p)]) continue;
    const QString sent = p < written.size() ? written[p] : QString();
    // Trimming ignores padding, so " 12" matches "12". Indexes past the end of `written` are
    // compared against empty text.
    if (now[p].trimmed() == sent.trimmed()) continue;
    mismatches.push_back(VerifyMismatch{p, CellText(model_, p, ParamColumn::Name), sent, now[p]});
  }
  return mismatches;
}

void HeadlessSession::startMonitoring(std::function<void()> onValues) {
  // The callback is stored before ShowLiveStatus queues the polls, so it sees the very first
  // status read.
  model_.statusValuesRead = std::move(onValues);
  ShowLiveStatus(model_);
}
