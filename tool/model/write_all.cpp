#include "tool/model/write_all.h"

#include <QStringList>
#include <array>

#include "control/ostrel.h"
#include "tool/link/link_requests.h"
#include "tool/link/link_status.h"
#include "tool/model/form1_model.h"
#include "tool/model/governor_requests.h"
#include "tool/model/monitoring.h"
#include "tool/model/param_cells.h"
#include "tool/model/read_all.h"
#include "tool/values/value_text.h"

namespace {

// The controls locked while Write All checks and writes (monitoring's button comes with them).
std::array<ControlState*, 13> WriteAllLocks(Form1Model& f) {
  return {&f.cmdReadAll,      &f.cmdWriteAll, &f.Command1,     &f.btnViewChartToggle[0],
          &f.mnuFileOpen,     &f.mnuFileSave, &f.mnuFileConvert, &f.mnuFilePrint,
          &f.mnuViewRecorder, &f.mnuView,     &f.mnuPort,      &f.cmdStartStopMonitoring,
          &f.btnViewChartToggle[1]};
}

// The window's own controls come back; those that need a loaded governor follow it.
void Unlock(Form1Model& f) {
  for (ControlState* control : {&f.cmdReadAll, &f.mnuView, &f.mnuPort}) control->enabled = true;
  f.cmdWriteAll.visible = true;
  ApplyGovernorCommands(f);
}

void RecordFailure(Form1Model& f, int16_t param, const QString& reason) {
  f.exchange.writeAll.failed.push_back(FailedWrite{param, reason});
}

// The link result of the failed transaction, as the status bar shows it.
QString LinkFailureText(const Ostrel& link) {
  const int16_t code = LinkResultCode(link);
  const LinkStatus status = LinkStatusFor(code, link.port(), link.openFailure());
  const QString text = status.shown ? status.text : QStringLiteral("Link error");
  return text + QLatin1Char(' ') + QString::number(code);
}

QString FailureReport(const std::vector<FailedWrite>& failed) {
  QStringList lines{QStringLiteral("Write All did not complete. These parameters were not "
                                   "written to the governor:")};
  for (const FailedWrite& failure : failed) {
    lines << QStringLiteral("Parameter %1: %2").arg(failure.param + 1).arg(failure.reason);
  }
  return lines.join(QLatin1Char('\n'));
}

// Records how the Write All ended and tells whoever waits for it.
void EndWriteAll(Form1Model& f, WriteAllEnd end) {
  f.exchange.writeAll.end = end;
  emit f.writeAllEnded();
}

// The writes have all ended: the bar goes, the window is unlocked, failures are named and a
// complete Write All says so on the status bar.
void FinishWriteAll(Form1Model& f) {
  const int written = static_cast<int>(f.barWriteAll.value);
  f.writeAllActive = false;
  f.barWriteAll.visible = false;
  f.barWriteAll.value = 0;
  f.exchange.writeAll.inFlight = -1;
  Unlock(f);
  const std::vector<FailedWrite>& failed = f.exchange.writeAll.failed;
  if (failed.empty()) f.statusBarText = QStringLiteral("Write All: %1 parameters written").arg(written);
  if (!failed.empty()) {
    // Shown from the event loop: the end can come inside the scheduler's tick, which must not run
    // again inside the message box before it has finished.
    QMetaObject::invokeMethod(
        &f, [&f, text = FailureReport(failed)] { f.MsgBox(text); }, Qt::QueuedConnection);
  }
  EndWriteAll(f, failed.empty() ? WriteAllEnd::Written : WriteAllEnd::WritesFailed);
}

// Every queued write confirmed or failed ends the Write All.
void FinishWhenAllEnded(Form1Model& f) {
  if (!f.writeAllActive) return;
  const auto ended = f.barWriteAll.value + static_cast<float>(f.exchange.writeAll.failed.size());
  if (ended >= f.barWriteAll.max) FinishWriteAll(f);
}

}  // namespace

void cmdWriteAll_Click(Form1Model& f) {
  if (!f.governorLoaded && !f.writeAllActive) {
    // Without a loaded configuration there is no whole set of values to write.
    f.MsgBox(QString::fromLatin1(kNoGovernorLoadedMessage));
    EndWriteAll(f, WriteAllEnd::NothingLoaded);
    return;
  }
  f.Timer1.stop();
  for (ControlState* control : WriteAllLocks(f)) control->enabled = false;
  SwitchMonitoringOff(f);
  if (!f.writeAllActive) {
    f.exchange.writeAll.end = WriteAllEnd::None;
    f.exchange.identificationRestarts = 0;
    f.writeVerifyPending = true;
    QueueTransmit(f, 0, kReadLegacyIdentification);
  }
  f.Timer1.start();
  f.markChanged();
}

void StartWriteAll(Form1Model& f) {
  f.writeVerifyPending = false;
  f.writeAllActive = true;
  f.exchange.writeAll = WriteAllRun{};
  int queued = 0;
  for (int p = 0; p < f.paramCount && p < Form1Model::kMaxParams; ++p) {
    if (f.paramPresent[static_cast<size_t>(p)] && QueueTransmit(f, static_cast<int16_t>(p), kWriteParameter)) {
      ++queued;
    }
  }
  if (queued == 0) {
    f.writeAllActive = false;
    Unlock(f);
    f.MsgBox(QStringLiteral("This governor has no parameter to write. Nothing was written."));
    EndWriteAll(f, WriteAllEnd::NothingToWrite);
    return;
  }
  f.cmdWriteAll.visible = false;
  f.barWriteAll.value = 0;
  f.barWriteAll.max = static_cast<float>(queued);
  f.barWriteAll.visible = true;
  f.markChanged();
}

void DifferentGovernor(Form1Model& f) {
  if (!f.writeVerifyPending) return;
  f.writeVerifyPending = false;
  f.MsgBox(QString::fromLatin1(kDifferentGovernorMessage));
  for (ControlState* control : {&f.cmdReadAll, &f.mnuView, &f.mnuPort}) control->enabled = true;
  cmdReadAll_Click(f);
  EndWriteAll(f, WriteAllEnd::DifferentGovernor);
}

void WriteAllCheckUnanswered(Form1Model& f) {
  if (!f.writeVerifyPending) return;
  f.writeVerifyPending = false;
  Unlock(f);
  f.MsgBox(QStringLiteral("The governor did not answer the identification. Write All aborted: "
                          "nothing was written."));
  EndWriteAll(f, WriteAllEnd::CheckUnanswered);
}

bool WriteParameter(Form1Model& f) {
  const int16_t p = f.editedParamIndex;
  GetParamValueText(f, p);
  const std::optional<int16_t> value = ValueTextToRegister(f.governorKey, p, f.currentValueText);
  if (!value) {
    if (f.writeAllActive) {
      RecordFailure(f, p, QStringLiteral("the Value cell holds no number that fits a register (\"%1\")")
                              .arg(f.currentValueText));
      FinishWhenAllEnded(f);
    }
    return false;
  }
  if (!StartWrite(f, governor_registers::kParameterValues + p, *value)) {
    if (f.writeAllActive) {
      RecordFailure(f, p, QStringLiteral("the link was not ready"));
      FinishWhenAllEnded(f);
    }
    return false;
  }
  if (f.writeAllActive) f.exchange.writeAll.inFlight = p;
  return true;
}

void WriteAllWriteConfirmed(Form1Model& f) {
  if (!f.writeAllActive) return;
  f.barWriteAll.value += 1;
  f.exchange.writeAll.inFlight = -1;
  FinishWhenAllEnded(f);
}

void WriteAllWriteFailed(Form1Model& f) {
  WriteAllRun& run = f.exchange.writeAll;
  if (!f.writeAllActive || run.inFlight < 0 || f.Ostrel1 == nullptr) return;
  RecordFailure(f, run.inFlight, LinkFailureText(*f.Ostrel1));
  run.inFlight = -1;
  FinishWhenAllEnded(f);
}

void WriteAllWriteAbandoned(Form1Model& f) {
  WriteAllRun& run = f.exchange.writeAll;
  if (!f.writeAllActive || run.inFlight < 0) return;
  // While the transaction is still on the link its own event tells how it ended.
  if (f.Ostrel1 != nullptr && f.Ostrel1->busy()) return;
  RecordFailure(f, run.inFlight, QStringLiteral("no answer from the governor"));
  run.inFlight = -1;
  FinishWhenAllEnded(f);
}
