// torvex as a real process with a client of it in this process, and one read of holding
// registers through it as a client process makes it: the request on a channel, the reply, its
// code. Shared by the comparisons so that every path through torvex is measured the same way.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>

#include "child_process.h"
#include "server/client/torvex_client.h"
#include "server/protocol/message_record.h"

namespace bench {

// torvex, hidden, in the private folders the caller has made, and a client of it; the server is
// asked to close (and waited for) when the object goes.
class ServerRun {
 public:
  ServerRun() = default;
  ~ServerRun();
  ServerRun(const ServerRun&) = delete;
  ServerRun& operator=(const ServerRun&) = delete;

  // Starts torvex and opens the client; true once the server's window stands in the region.
  bool start();
  torvex::client::TorvexClient& client() { return *client_; }
  pid_t pid() const { return server_ ? server_->pid() : 0; }

 private:
  std::unique_ptr<testsupport::ChildProcess> server_;
  std::unique_ptr<torvex::client::TorvexClient> client_;
};

// A read of `count` holding registers from 40001 of node 1 on `channel`.
torvex::protocol::MessageRecord readRequest(uint16_t channel, uint16_t count);

// Sends `request` and takes its reply into `reply`; true when torvex answered that the read is
// done within `timeoutMs`.
bool readThroughServer(torvex::client::TorvexClient& client,
                       const torvex::protocol::MessageRecord& request,
                       torvex::protocol::MessageRecord& reply, int timeoutMs);

}  // namespace bench
