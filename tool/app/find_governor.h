// Port > Find Governor...: the scan of `kelmora scan` on a worker thread, with a progress dialog
// and its Cancel button. The tick is held and torvex lets go of its ports meanwhile. A governor
// found becomes the remembered port with its line settings (as `scan --save`), the link switches
// to it and the start-up identification runs; otherwise the link goes on as before.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "tool/scan/governor_scan.h"

class Form1Model;
class QWidget;

class FindGovernor : public QObject {
  Q_OBJECT

 public:
  // `releasePorts` asks the server to close its serial ports.
  FindGovernor(Form1Model& f, std::function<void()> releasePorts, QWidget* parent);
  ~FindGovernor() override;

  // Starts the scan of every port present; the dialog shows at once.
  void start();
  QProgressDialog* dialog() const { return dialog_; }

 signals:
  // The scan has ended and its outcome has been applied (or told).
  void finished(bool found);

 private:
  void showProgress(const ScanProgress& progress);
  void end(const std::vector<FoundGovernor>& found);

  Form1Model& f_;
  std::function<void()> releasePorts_;
  QPointer<QProgressDialog> dialog_;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

// The menu item: one search at a time, its object deleted when it ends.
void mnuPortFindGovernor_Click(Form1Model& f, const std::function<void()>& releasePorts, QWidget* parent);
