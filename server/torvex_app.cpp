/*
 * Runs the server's lifetime. initInstance opens the shared region, creates the message window and
 * claims the server-window entry. Only after that claim succeeds are the ServerCore, the document
 * and the main frame built and connected. Posted messages go to ServerCore::handleMessage, and a
 * timer regularly reclaims dead slots. A hidden start adds an idleness check that can close the
 * frame. Closing the frame destroys the document and emits finished, and the destructor releases
 * the claim last.
 */
#include "server/torvex_app.h"

#include <QTimer>

#include "server/core/settings_file.h"
#include "server/main_frame.h"

namespace {
constexpr char kCaption[] = "MODBUS OCX Server Application";
}

CTorvexApp::CTorvexApp(torvex::ModbusLibrary& library, QObject* parent)
    : QObject(parent), library_(library) {}

CTorvexApp::~CTorvexApp() {
  // The frame, the document and the server were built on the region and the endpoint, so they go
  // first; the claim is released while endpoint_ still exists.
  frame_.reset();
  document_.reset();
  server_.reset();
  if (claimed_) torvex::releaseServerWindow(*region_, endpoint_->handle());
}

platform::WindowHandle CTorvexApp::mainWindowHandle() const {
  return endpoint_ ? endpoint_->handle() : 0;
}

CTorvexApp::Start CTorvexApp::initInstance(bool hidden) {
  region_ = torvex::protocol::SharedRegion::open();
  if (!region_) return Start::Failed;
  endpoint_ = platform::WindowEndpoint::create();
  if (!endpoint_) return Start::Failed;
  // On failure both objects are dropped and claimed_ stays false, so the destructor never releases
  // a claim held by another server.
  if (!torvex::claimServerWindow(*region_, endpoint_->handle())) {
    endpoint_.reset();
    region_.reset();
    return Start::OtherServerRunning;
  }
  claimed_ = true;

  server_ = std::make_unique<torvex::ServerCore>(*region_, library_, endpoint_->handle(), *this);
  document_ = std::make_unique<torvex::CTorvexDoc>(*server_, torvex::settingsFilePath());
  frame_ = std::make_unique<CMainFrame>(*server_, document_.get());
  frame_->setWindowTitle(kCaption);
  connect(frame_.get(), &CMainFrame::closed, this, &CTorvexApp::onMainWindowClosed);
  connect(endpoint_.get(), &platform::WindowEndpoint::messageReceived, this,
          [this](const platform::WindowMessage& message) { server_->handleMessage(message); });
  auto* reclaim = new QTimer(this);
  connect(reclaim, &QTimer::timeout, this, [this] { server_->reclaimDeadSlots(); });
  reclaim->start(torvex::ServerCore::kReclaimIntervalMs);
  if (hidden) {
    watchIdleness();
  } else {
    frame_->show();
  }
  return Start::Running;
}

void CTorvexApp::watchIdleness() {
  using Clock = torvex::IdleWatch::Clock;
  idleWatch_ = std::make_unique<torvex::IdleWatch>(*server_, torvex::IdleWatch::fromEnvironment(),
                                                   Clock::now());
  auto* timer = new QTimer(this);
  // Once a client has shown the window, the server is the user's and stays.
  connect(timer, &QTimer::timeout, this, [this] {
    // A visible frame skips the check, so once it has been shown the server never closes itself.
    if (frame_->isVisible()) return;
    if (idleWatch_->check(Clock::now(), platform::otherProcessHasWindow())) closeRequested();
  });
  timer->start(torvex::IdleWatch::kCheckIntervalMs);
}

void CTorvexApp::closeRequested() {
  if (frame_) frame_->close();
}

void CTorvexApp::showRequested() {
  if (frame_) frame_->showNormal();
}

void CTorvexApp::hideRequested() {
  if (frame_) frame_->hide();
}

void CTorvexApp::channelChanged(int channel) {
  if (frame_) frame_->channelChanged(channel);
}

// The normal exit path: the document is destroyed, which writes the settings file.
void CTorvexApp::onMainWindowClosed() {
  // This guard makes a second close do nothing, so finished is emitted only once.
  if (!document_) return;
  frame_->setDocument(nullptr);
  document_.reset();
  emit finished();
}
