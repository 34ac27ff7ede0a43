/*
 * Sets the model's starting state: grids of 21×11, 18×2 and 21×2 cells, captions, hidden frames
 * and the timer interval. It then fills the read continuations. Link events are forwarded to the
 * Ostrel1_* routines, and change notices are merged into one queued changed().
 */
#include "tool/model/form1_model.h"

#include <QCoreApplication>

#include "tool/model/link_answers.h"
#include "tool/model/read_continuations.h"

#ifndef KELMORA_VERSION
// Used when the build defines no version.
#define KELMORA_VERSION "0.0.0"
#endif

Form1Model::Form1Model(QObject* parent)
    : QObject(parent),
      appTitle(QStringLiteral("Kelmora")),
      appVersion(QStringLiteral(KELMORA_VERSION)),
      MSFlexGrid1(21, 11),
      MSFlexGrid2(18, 2),
      MSFlexGrid3(21, 2) {
  // Without an application object the program's folder cannot be asked for, so "." is used.
  appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                        : QStringLiteral(".");
  Timer1.setInterval(kTimerIntervalMs);

  Command1.caption = QStringLiteral("View Status");
  cmdStartStopMonitoring.caption = QStringLiteral("START Monitoring");
  Label9.caption = QStringLiteral("Auto Read is OFF");
  Check1.caption = QStringLiteral(" RPM values ");
  frmParmView.visible = false;
  frmChartRecorder.visible = false;
  frmSaveData.visible = false;
  frmTuning.visible = false;
  mnuViewParameters.checked = true;

  InstallReadContinuations(*this);
}

void Form1Model::MsgBox(const QString& text) {
  // The message is dropped when no handler is set.
  if (messageBox) messageBox(text);
}

void Form1Model::ReadDone() { Ostrel1_ReadDone(*this); }
void Form1Model::WriteDone() { Ostrel1_WriteDone(*this); }
void Form1Model::CommError() { Ostrel1_CommError(*this); }

void Form1Model::markChanged() {
  // While a notice is queued, further calls do nothing: ten calls within one event turn give one
  // changed(). The flag is cleared before emitting, so a handler that calls markChanged schedules
  // a new notice.
  if (changePending_) return;
  changePending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        changePending_ = false;
        emit changed();
      },
      Qt::QueuedConnection);
}
