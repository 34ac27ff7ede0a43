/*
 * Runs the governor scan on a worker thread while a progress dialog stays live on the GUI thread.
 * start pauses Timer1, releases the ports and launches the thread. The thread posts each progress
 * report, and finally its list of governors, back through queued calls. end joins the thread and
 * applies the first governor found, or says why none was. The atomic stop_ flag is shared by the
 * Cancel button, the destructor and the scan.
 */
#include "tool/app/find_governor.h"

#include <QProgressDialog>
#include <QWidget>

#include "tool/model/form1_model.h"
#include "tool/model/read_all.h"
#include "tool/model/startup.h"
#include "tool/scan/saved_port.h"

namespace {

// This is the dialog's range. With 3 of 8 tries done, the bar stands at 3 * 1000 / 8 = 375.
constexpr int kProgressSteps = 1000;

QString FoundText(const FoundGovernor& g, int port) {
  return QStringLiteral("Found TLV-%1 (key %2) on COM%3 (%4): %5, slave address %6.")
      .arg(g.identity.model, g.identity.key)
      .arg(port)
      .arg(QString::fromStdString(g.port.device), QString::fromStdString(LineText(g.line)))
      .arg(g.address);
}

}  // namespace

FindGovernor::FindGovernor(Form1Model& f, std::function<void()> releasePorts, QWidget* parent)
    : QObject(parent), f_(f), releasePorts_(std::move(releasePorts)) {}

FindGovernor::~FindGovernor() {
  // Setting the flag before joining lets a running scan stop early. Joining here keeps stop_ and
  // this object alive for as long as the worker reads them.
  stop_.store(true);
  if (worker_.joinable()) worker_.join();
  delete dialog_;
}

void FindGovernor::start() {
  ScanRequest request;
  request.ports = FindScanPorts(ScanDeviceDir());
  // With no port to try, nothing is paused or released, and finished(false) is emitted before
  // start returns.
  if (request.ports.empty()) {
    f_.MsgBox(QStringLiteral("No serial port found: no COM1..COM9 entry and no serial adapter."));
    emit finished(false);
    return;
  }
  f_.Timer1.stop();
  if (releasePorts_) releasePorts_();

  dialog_ = new QProgressDialog(QStringLiteral("Looking for a governor..."), QStringLiteral("Cancel"), 0,
                                kProgressSteps, qobject_cast<QWidget*>(parent()));
  dialog_->setObjectName(QStringLiteral("dlgFindGovernor"));
  dialog_->setWindowTitle(QStringLiteral("Find Governor"));
  dialog_->setWindowModality(Qt::WindowModal);
  dialog_->setMinimumDuration(0);
  // Without these settings the dialog would close or reset itself once the value reached 1000;
  // instead it closes only in end.
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->setMinimumWidth(520);
  connect(dialog_, &QProgressDialog::canceled, this, [this] {
    stop_.store(true);
    dialog_->setLabelText(QStringLiteral("Stopping after the present try..."));
  });
  dialog_->show();

  // The worker reaches the object only through queued calls guarded by this pointer, so a report
  // arriving after the object is deleted is dropped.
  QPointer<FindGovernor> self(this);
  worker_ = std::thread([this, self, request = std::move(request)]() mutable {
    GovernorScan scan(std::move(request));
    scan.onProgress = [self](const ScanProgress& progress) {
      QMetaObject::invokeMethod(self, [self, progress] { if (self) self->showProgress(progress); }, Qt::QueuedConnection);
    };
    std::vector<FoundGovernor> found = scan.run(stop_);
    QMetaObject::invokeMethod(self, [self, found] { if (self) self->end(found); }, Qt::QueuedConnection);
  });
}

void FindGovernor::showProgress(const ScanProgress& progress) {
  // After a stop, the label keeps its stopping text instead of being overwritten by a late report.
  if (!dialog_ || stop_.load()) return;
  dialog_->setValue(progress.total > 0 ? progress.done * kProgressSteps / progress.total : 0);
  dialog_->setLabelText(QStringLiteral("Trying %1\nat most %2 left")
                            .arg(QString::fromStdString(progress.trying), QString::fromStdString(DurationText(progress.msLeft))));
}

void FindGovernor::end(const std::vector<FoundGovernor>& found) {
  // end is the worker's last posted call, so this join only waits for the thread to return.
  if (worker_.joinable()) worker_.join();
  const bool cancelled = stop_.load();
  if (dialog_) dialog_->close();
  if (found.empty()) {
    f_.Timer1.start();
    if (!cancelled) f_.MsgBox(QStringLiteral("No governor answered on any port at any setting."));
    emit finished(false);
    return;
  }
  const FoundGovernor& g = found.front();
  const SavedPort saved = SaveFoundPort(g, f_.commPortDir, f_.portSettingsPath);
  if (!saved.error.isEmpty()) {
    f_.Timer1.start();
    f_.MsgBox(QStringLiteral("A governor was found on %1, but its port cannot be used: %2")
                  .arg(QString::fromStdString(g.port.label()), saved.error));
    emit finished(false);
    return;
  }
  // The found address and COM number go into the model before the port is applied and everything
  // is read.
  f_.governorNode = static_cast<int16_t>(g.address);
  f_.selectedPort = static_cast<int16_t>(saved.comNumber);
  ApplyCommPort(f_, f_.selectedPort);
  cmdReadAll_Click(f_);
  f_.MsgBox(FoundText(g, saved.comNumber));
  emit finished(true);
}

void mnuPortFindGovernor_Click(Form1Model& f, const std::function<void()>& releasePorts, QWidget* parent) {
  // If a search already exists under this parent, the menu item does nothing.
  if (parent->findChild<FindGovernor*>() != nullptr) return;
  auto* search = new FindGovernor(f, releasePorts, parent);
  // This is connected before start, so even the early finished(false) for no ports deletes the
  // object.
  QObject::connect(search, &FindGovernor::finished, search, &QObject::deleteLater);
  search->start();
}
