/*
 * Runs the server as a child process with a client in this process, and sends one register read
 * through it. The destructor asks the server to close only when both the server and the client
 * exist.
 */
#include "bench/support/server_read.h"

#include "server_process.h"

namespace bench {

namespace code = torvex::protocol::code;
using torvex::protocol::MessageRecord;

ServerRun::~ServerRun() {
  if (client_ && server_) torvex::test::closeServer(*client_, *server_);
}

bool ServerRun::start() {
  server_ = torvex::test::startServer();
  client_ = torvex::client::TorvexClient::open();
  return client_ && torvex::test::waitForServer(*client_);
}

MessageRecord readRequest(uint16_t channel, uint16_t count) {
  MessageRecord request{};
  request.header.channel = channel;
  request.header.code = code::kRead;
  request.data.node = 1;
  request.data.registerNumber = 40001;
  request.data.count = count;
  return request;
}

bool readThroughServer(torvex::client::TorvexClient& client, const MessageRecord& request,
                       MessageRecord& reply, int timeoutMs) {
  // A transport Ok counts as a failure unless the reply code is read-done.
  return client.transact(request, reply, timeoutMs) == torvex::client::Status::Ok &&
         reply.header.code == code::kReadDone;
}

}  // namespace bench
