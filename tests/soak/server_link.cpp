/*
 * Keeps one blocking conversation with the torvex server over the shared message region. ready()
 * opens the client lazily, starts a server through startServer() when none has a window, and opens
 * the COM channel whenever openOn_ differs from the current server window. read() and write()
 * build data records and pass them to transact(), which tags, sends and waits for the answer with
 * the same tag. Any send or receive failure resets openOn_ to 0, so the next ready() opens the
 * channel again; callers must call ready() before read() or write(), or transact() answers "no
 * client".
 */
#include "tests/soak/server_link.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "server/protocol/message_access.h"

namespace soak {
namespace {

namespace code = torvex::protocol::code;
using torvex::client::Status;
using torvex::protocol::MessageRecord;
using Clock = std::chrono::steady_clock;

constexpr int kServerStartWaitMs = 5000;
// Minimum time between two server starts, measured from lastStartMs_.
constexpr int kServerRestartGapMs = 5000;
constexpr int kOpenTimeoutMs = 5000;
constexpr int kTransactionTimeoutMs = 5000;

// Milliseconds on the monotonic clock; only differences between two calls mean anything.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
      .count();
}

// Reads back the tag transact() copied into the first four reserved bytes; memcpy avoids any
// alignment demand on the reserved field.
uint32_t tagOf(const MessageRecord& message) {
  uint32_t tag = 0;
  std::memcpy(&tag, message.header.reserved, sizeof tag);
  return tag;
}

// The open request the tool's serial control sends with its default settings.
MessageRecord openRequest(int port) {
  MessageRecord record{};
  record.open.header.channel = static_cast<uint16_t>(port);
  record.open.header.code = code::kOpen;
  record.open.timeoutMs = 1000;
  record.open.protocol = 0;  // RTU
  record.open.baudCode = 5;
  record.open.parityCode = 2;
  record.open.dataBits = 8;
  record.open.stopBitsCode = 0;
  return record;
}

}  // namespace

// readlink does not add a terminating NUL, so only `length` bytes are used; if it fails, argv0 is
// used instead. Example: "/opt/soak/soak-tool" gives "/opt/soak/torvex", and a bare "soak-tool"
// gives "./torvex".
std::string serverBeside(const char* argv0) {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  std::string self = length > 0 ? std::string(path, static_cast<size_t>(length)) : argv0;
  const auto slash = self.rfind('/');
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/torvex";
}

ServerLink::ServerLink(int port, std::string serverProgram)
    : port_(port), serverProgram_(std::move(serverProgram)) {}

// Started in a child of a child that ends at once, so the server is nobody's zombie when it dies.
bool ServerLink::startServer() {
  if (serverProgram_.empty()) return false;
  // lastStartMs_ of -1 means never started; otherwise repeated ready() calls within the gap fail
  // instead of spawning more servers.
  if (lastStartMs_ >= 0 && nowMs() - lastStartMs_ < kServerRestartGapMs) return false;
  // Stamped before fork, so a failed fork also counts toward the gap.
  lastStartMs_ = nowMs();
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::setsid();
    // The grandchild execs the server; _exit(127) on a failed exec leaves without running the
    // parent's exit handlers or flushing its copied buffers.
    if (::fork() == 0) {
      ::execl(serverProgram_.c_str(), serverProgram_.c_str(), "--hidden", nullptr);
      ::_exit(127);
    }
    ::_exit(0);
  }
  // Reaps only the short-lived middle child. True means the fork worked, not that the server runs;
  // ready() checks that by polling.
  int status = 0;
  ::waitpid(child, &status, 0);
  return true;
}

bool ServerLink::ready(std::string& error) {
  if (!client_) client_ = torvex::client::TorvexClient::open();
  if (!client_) {
    error = "cannot open the shared message region";
    return false;
  }
  // A window of 0 means no server is registered; openOn_ is cleared so the channel is opened on
  // whichever server comes up.
  if (client_->serverWindow() == 0) {
    openOn_ = 0;
    if (!startServer()) {
      error = "no server running";
      return false;
    }
    const auto deadline = nowMs() + kServerStartWaitMs;
    // Polls every 50 ms for up to kServerStartWaitMs.
    while (client_->serverWindow() == 0 && nowMs() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (client_->serverWindow() == 0) {
      error = "the started server did not come up";
      return false;
    }
  }
  // The same window as the last open means the channel is still open; a different window, such as
  // a restarted server, needs a new open.
  if (openOn_ == client_->serverWindow()) return true;
  return openChannel(error);
}

bool ServerLink::openChannel(std::string& error) {
  // Taken before transact(), which can clear openOn_, so openOn_ records the server that the open
  // was sent to.
  const uint32_t server = client_->serverWindow();
  const Reply reply = transact(openRequest(port_), code::kOpened, kOpenTimeoutMs);
  if (!reply.ok) {
    error = "COM" + std::to_string(port_) + " not opened: " + reply.error;
    return false;
  }
  openOn_ = server;
  return true;
}

Reply ServerLink::read(uint32_t registerNumber, uint16_t count) {
  MessageRecord request{};
  request.data.header.channel = static_cast<uint16_t>(port_);
  request.data.header.code = code::kRead;
  request.data.node = 1;
  request.data.registerNumber = registerNumber;
  request.data.count = count;
  return transact(request, code::kReadDone, kTransactionTimeoutMs);
}

Reply ServerLink::write(uint32_t registerNumber, const std::vector<uint16_t>& values) {
  MessageRecord request{};
  request.data.header.channel = static_cast<uint16_t>(port_);
  request.data.header.code = code::kWrite;
  request.data.node = 1;
  request.data.registerNumber = registerNumber;
  // setValues fails when the values do not fit in the record; nothing is sent.
  if (!torvex::protocol::setValues(request, values)) return Reply{false, "too many values", {}};
  return transact(request, code::kWriteDone, kTransactionTimeoutMs);
}

Reply ServerLink::transact(MessageRecord request, uint16_t doneCode, int timeoutMs) {
  Reply reply;
  if (!client_) {
    reply.error = "no client";
    return reply;
  }
  // Drops queued messages before sending; the tag check below also catches any that arrive later.
  client_->discardWaiting();
  // Tags start at 1 and only increase, so each request of this link has its own tag until the
  // counter wraps.
  const uint32_t tag = ++lastTag_;
  std::memcpy(request.header.reserved, &tag, sizeof tag);
  const Status sent = client_->send(request);
  if (sent != Status::Ok) {
    if (sent == Status::NoServer) openOn_ = 0;
    reply.error = torvex::client::statusText(sent);
    return reply;
  }
  const auto deadline = nowMs() + timeoutMs;
  for (;;) {
    // Remaining time is recomputed on every pass, so skipped stale answers do not extend the wait.
    // Example: with 5000 ms, a stale answer at 1200 ms leaves at most 3800 ms.
    const int64_t left = deadline - nowMs();
    MessageRecord answer{};
    if (left <= 0 || client_->receive(answer, static_cast<int>(left)) != Status::Ok) {
      openOn_ = 0;  // the server may have gone: open the channel again before the next request
      reply.error = "no reply in time";
      return reply;
    }
    if (tagOf(answer) != tag) continue;  // the late answer to an earlier request
    // A matching tag with another code is the server's failure answer to this request.
    if (answer.header.code != doneCode) {
      reply.error = "failed, code " + std::to_string(answer.header.code) + " result " +
                    std::to_string(answer.header.result);
      return reply;
    }
    // Only read answers carry values; a write reply keeps an empty values vector.
    if (doneCode == code::kReadDone) {
      const auto values = torvex::protocol::values(answer);
      if (!values) {
        reply.error = "reply count does not fit";
        return reply;
      }
      reply.values = *values;
    }
    reply.ok = true;
    return reply;
  }
}

}  // namespace soak
