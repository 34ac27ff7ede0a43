/*
 * Sets up and tears down the simulator and torvex server for one test. startServer runs the server
 * as a child and pumps the event loop until a live server window is in the shared region.
 * closeServer asks any running server to close by sending a client message. The destructor resumes
 * and terminates a child server, then closes whatever server is still there.
 */
#include "link_test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <csignal>

#include "platform/message_window.h"
#include "server/client/torvex_client.h"
#include "server/protocol/shared_region.h"

namespace linktest {

using namespace std::chrono_literals;

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    // done() is checked once more, so a condition that became true during the last wait still
    // counts.
    if (clock.elapsed() >= timeoutMs) return done();
    // Events keep being processed so that timers and queued signals run while waiting; the short
    // sleep avoids busy looping.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

LinkTestEnv::~LinkTestEnv() {
  if (server_) {
    // The server is resumed first in case pauseServer stopped it, so that it can act on SIGTERM.
    server_->signal(SIGCONT);
    server_->signal(SIGTERM);
    server_->wait(10s);
  }
  closeServer();
}

std::string LinkTestEnv::torvexBinary() { return TORVEX_BINARY; }

bool LinkTestEnv::startSim(std::string& error, const std::vector<std::string>& extraArgs) {
  // The simulator is always on COM1; extra arguments come after the port.
  std::vector<std::string> args{"--port", "1"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  sim_ = testsupport::SimProcess::start(args, error);
  return sim_ != nullptr;
}

std::string LinkTestEnv::simCommand(const std::string& line) { return sim_->command(line); }

bool LinkTestEnv::startServer() {
  std::string error;
  server_ = testsupport::ChildProcess::start({torvexBinary(), "--hidden"}, error);
  return server_ && waitUntil(serverRunning, kStartTimeoutMs);
}

void LinkTestEnv::killServer() {
  if (!server_) return;
  server_->signal(SIGKILL);
  server_->wait(10s);
  server_.reset();
}

void LinkTestEnv::pauseServer(bool paused) {
  if (server_) server_->signal(paused ? SIGSTOP : SIGCONT);
}

bool LinkTestEnv::serverRunning() {
  auto region = torvex::protocol::SharedRegion::open();
  if (!region) return false;
  const platform::WindowHandle server = region->serverWindow();
  // Zero means no server window is recorded; a nonzero handle must also still name a window.
  return server != 0 && platform::isWindow(server);
}

bool LinkTestEnv::closeServer() {
  if (!serverRunning()) return true;
  auto client = torvex::client::TorvexClient::open();
  if (!client) return false;
  // Value-initialized, so every field except the code is zero.
  torvex::protocol::MessageRecord command{};
  command.header.code = torvex::protocol::code::kCloseServer;
  client->send(command);
  return waitUntil([] { return !serverRunning(); }, kStartTimeoutMs);
}

}  // namespace linktest
