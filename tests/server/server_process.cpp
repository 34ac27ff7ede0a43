#include "server_process.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace torvex::test {

std::unique_ptr<ChildProcess> startSimulator(int port, const std::string& model) {
  auto simulator = std::make_unique<ChildProcess>(
      GOVERNOR_SIM_PATH, std::vector<std::string>{"--port", std::to_string(port), "--model", model});
  const auto ready = simulator->readLine(kStartTimeoutMs);
  if (!ready || ready->rfind("ready COM" + std::to_string(port), 0) != 0) return nullptr;
  return simulator;
}

std::string simulatorCommand(ChildProcess& simulator, const std::string& command) {
  if (!simulator.writeLine(command)) return "err no simulator";
  return simulator.readLine(kStartTimeoutMs).value_or("err no answer");
}

std::vector<uint16_t> simulatorValues(ChildProcess& simulator, uint32_t registerNumber,
                                      int count) {
  std::istringstream answer(simulatorCommand(
      simulator, "get " + std::to_string(registerNumber) + " " + std::to_string(count)));
  std::string status;
  answer >> status;
  std::vector<uint16_t> values;
  unsigned value = 0;
  while (status == "ok" && answer >> value) values.push_back(static_cast<uint16_t>(value));
  return values;
}

std::unique_ptr<ChildProcess> startServer() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return std::make_unique<ChildProcess>(TORVEX_PATH, std::vector<std::string>{"--hidden"});
}

void closeServer(client::TorvexClient& client, ChildProcess& server) {
  protocol::MessageRecord close{};
  close.header.code = protocol::code::kCloseServer;
  client.send(close);
  server.waitExit(kStartTimeoutMs);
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
