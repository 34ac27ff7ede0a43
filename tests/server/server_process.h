// torvex and governor-sim run as real processes in a test's private folders, and a client of
// the server in the test process.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "child_process.h"
#include "private_dirs.h"
#include "server/client/torvex_client.h"
#include "sim_process.h"

namespace torvex::test {

constexpr int kStartTimeoutMs = 30000;
constexpr std::chrono::milliseconds kStartTimeout{kStartTimeoutMs};
constexpr int kReplyTimeoutMs = 20000;

// governor-sim publishing COM<port>; empty pointer when it did not come up.
std::unique_ptr<testsupport::SimProcess> startSimulator(int port, const std::string& model = "current");

// torvex, hidden and offscreen; empty pointer when it could not be started.
std::unique_ptr<testsupport::ChildProcess> startServer();
// Waits until a live server window other than `previous` stands in the region.
bool waitForServer(client::TorvexClient& client, platform::WindowHandle previous = 0);
// Asks the server to close (it saves its settings as it does) and waits for it to end.
void closeServer(client::TorvexClient& client, testsupport::ChildProcess& server);

}  // namespace torvex::test
