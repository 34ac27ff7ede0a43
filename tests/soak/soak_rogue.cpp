// soak-rogue: a client that misbehaves and is then killed with what it holds. It takes message
// slots without ever posting them, sends reads to torvex and never collects the replies, and
// opens a connection of its own through the library; then it reports what it holds and waits to
// be killed.
//   soak-rogue [--slots K] [--requests N] [--channel C] [--connect PORT]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "brennix/brennix.h"
#include "server/client/torvex_client.h"

namespace {

namespace code = torvex::protocol::code;

struct Options {
  int slots = 4;       // slots taken and never posted
  int requests = 8;    // reads sent whose replies are left waiting
  int channel = 1;     // channel of those reads
  int connectPort = 0; // COM port opened through the library; 0 = none
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (name == "--slots") options.slots = value;
    else if (name == "--requests") options.requests = value;
    else if (name == "--channel") options.channel = value;
    else if (name == "--connect") options.connectPort = value;
    else return false;
  }
  return argc % 2 == 1 && options.slots >= 0 && options.slots <= 64 && options.requests >= 0;
}

// A connection of this process in the shared connection table, with one read started on it.
int32_t openConnection(int port) {
  SerialSettings settings{};
  settings.baudRate = 9600;
  settings.dataBits = 8;
  const int32_t id = ConnectRTU(port, 1000, &settings);
  if (id > 0) {
    const ModbusRequest request{1, 3, 1, 1};
    PollMODBUS(id, &request);
  }
  return id;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: soak-rogue [--slots K] [--requests N] [--channel C] [--connect PORT]\n");
    return 2;
  }
  auto client = torvex::client::TorvexClient::open();
  if (!client) {
    std::fprintf(stderr, "soak-rogue: cannot open the shared message region\n");
    return 1;
  }
  int taken = 0;
  for (; taken < options.slots; ++taken) {
    const auto slot = client->region().takeSlot(client->window());
    if (!slot) break;
    client->region().slot(*slot).notifyWindow = client->window();
  }
  int sent = 0;
  for (int i = 0; i < options.requests; ++i) {
    torvex::protocol::MessageRecord request{};
    request.data.header.channel = static_cast<uint16_t>(options.channel);
    request.data.header.code = code::kRead;
    request.data.node = 1;
    request.data.registerNumber = 40101;
    request.data.count = 4;
    if (client->send(request) == torvex::client::Status::Ok) ++sent;
  }
  const int32_t connection = options.connectPort > 0 ? openConnection(options.connectPort) : 0;
  std::printf("holding pid %d slots %d requests %d connection %d\n", static_cast<int>(getpid()),
              taken, sent, connection);
  std::fflush(stdout);
  for (;;) pause();
}
