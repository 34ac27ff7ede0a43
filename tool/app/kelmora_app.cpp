/*
 * Joins the link, model and window: the constructor routes the model's exit and message-box
 * requests and the window's port release, and start() runs Form_Load before showing the window.
 */
#include "tool/app/kelmora_app.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "tool/link/port_line.h"
#include "tool/model/request_handlers.h"
#include "tool/model/startup.h"

KelmoraApp::KelmoraApp() {
  AttachLinkControls(model_, ostrel_, serial_);
  model_.portSettingsPath = ServerSettingsPath(QCoreApplication::applicationDirPath());
  window_.releasePorts = [this] {
    // Does nothing while the link has no live server.
    if (link_.hasLiveServer()) link_.releaseSerialPorts();
  };
  QObject::connect(&model_, &Form1Model::exitProgram, QCoreApplication::instance(),
                   &QCoreApplication::quit);
  model_.messageBox = [this](const QString& text) {
    QMessageBox::information(&window_, model_.appTitle, text);
  };
}

void KelmoraApp::start() {
  Form_Load(model_);
  window_.show();
}
