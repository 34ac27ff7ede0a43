#include "server_process.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace torvex::test {

std::unique_ptr<testsupport::SimProcess> startSimulator(int port, const std::string& model) {
  std::string error;
  auto simulator =
      testsupport::SimProcess::start({"--port", std::to_string(port), "--model", model}, error);
  if (simulator && simulator->comName() != "COM" + std::to_string(port)) return nullptr;
  return simulator;
}

std::unique_ptr<testsupport::ChildProcess> startServer() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string error;
  return testsupport::ChildProcess::start({TORVEX_PATH, "--hidden"}, error);
}

void closeServer(client::TorvexClient& client, testsupport::ChildProcess& server) {
  protocol::MessageRecord close{};
  close.header.code = protocol::code::kCloseServer;
  client.send(close);
  server.waitExit(kStartTimeout);
}

bool waitForServer(client::TorvexClient& client, platform::WindowHandle previous) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    const platform::WindowHandle server = client.serverWindow();
    if (server != 0 && server != previous) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace torvex::test
