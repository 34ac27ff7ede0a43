/*
 * Starts the simulator and the server as child processes and drives the server's life from a
 * test-side client. startServer launches the server hidden, waitForServer polls the client's view
 * of the region until a server window appears, and closeServer sends the close command and waits
 * for the process to end. Passing the old window to waitForServer tells a restarted server apart
 * from the previous one.
 */
#include "server_process.h"

#include <chrono>
#include <cstdlib>

#include "poll_until.h"

namespace torvex::test {

std::unique_ptr<testsupport::SimProcess> startSimulator(int port, const std::string& model) {
  std::string error;
  auto simulator =
      testsupport::SimProcess::start({"--port", std::to_string(port), "--model", model}, error);
  // A simulator that came up under a name other than COM<port> counts as a failed start, so the
  // caller gets an empty pointer.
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
  return testsupport::PollUntil(
      [&] {
        const platform::WindowHandle server = client.serverWindow();
        return server != 0 && server != previous;
      },
      kStartTimeout, std::chrono::milliseconds(20));
}

}  // namespace torvex::test
