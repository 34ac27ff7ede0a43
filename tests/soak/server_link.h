// A blocking session with torvex for the soak programs: finds the running server (or starts the
// torvex beside the program, as the tool does), opens a COM channel with the tool's default
// settings and carries out one read or write at a time. Every request carries a tag in its
// reserved word, so a late reply to a request already given up on is never taken for the answer
// to a later one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/client/torvex_client.h"

namespace soak {

struct Reply {
  bool ok = false;
  std::string error;              // why not, when !ok
  std::vector<uint16_t> values;   // read: the values
};

class ServerLink {
 public:
  // `serverProgram` is started with --hidden when no server runs; empty: never start one.
  ServerLink(int port, std::string serverProgram);

  // True once a live server is reached and the channel is open on it. Reconnects after the
  // server has gone away (starting a new one at most every few seconds).
  bool ready(std::string& error);

  Reply read(uint32_t registerNumber, uint16_t count);
  Reply write(uint32_t registerNumber, const std::vector<uint16_t>& values);

  torvex::client::TorvexClient* client() { return client_.get(); }

 private:
  bool startServer();
  bool openChannel(std::string& error);
  Reply transact(torvex::protocol::MessageRecord request, uint16_t doneCode, int timeoutMs);

  int port_;
  std::string serverProgram_;
  std::unique_ptr<torvex::client::TorvexClient> client_;
  uint32_t openOn_ = 0;      // server window the channel was opened on
  uint32_t lastTag_ = 0;
  int64_t lastStartMs_ = -1;
};

// The torvex program beside the running program (argv[0]'s folder).
std::string serverBeside(const char* argv0);

}  // namespace soak
