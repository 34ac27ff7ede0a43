// torvex and governor-sim run as real processes in a test's private folders, and a client of
// the server in the test process.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "private_dirs.h"
#include "server/client/torvex_client.h"

namespace torvex::test {

constexpr int kStartTimeoutMs = 30000;
constexpr int kReplyTimeoutMs = 20000;

// governor-sim publishing COM<port>; empty pointer when it did not come up.
std::unique_ptr<ChildProcess> startSimulator(int port, const std::string& model = "current");
// A command on the simulator's stdin and its answer line ("ok ..." / "err ...").
std::string simulatorCommand(ChildProcess& simulator, const std::string& command);
// The values of `count` registers from `registerNumber` on, as the simulator holds them.
std::vector<uint16_t> simulatorValues(ChildProcess& simulator, uint32_t registerNumber,
                                      int count);

// torvex, hidden and offscreen.
std::unique_ptr<ChildProcess> startServer();
// Waits until a live server window other than `previous` stands in the region.
bool waitForServer(client::TorvexClient& client, platform::WindowHandle previous = 0);
// Asks the server to close (it saves its settings as it does) and waits for it to end.
void closeServer(client::TorvexClient& client, ChildProcess& server);

}  // namespace torvex::test
