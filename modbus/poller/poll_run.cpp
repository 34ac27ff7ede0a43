#include "poll_run.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

#include "platform/message_window.h"
#include "platform/runtime.h"

namespace poller {
namespace {

// The message depends on the channel: COM3 gives 0x0468, and TCP uses channel 10, giving 0x046F.
constexpr uint32_t kChannelMessageBase = 0x0465;  // the server's message: 0x0465 + channel
constexpr uint32_t kTcpChannel = 10;
constexpr uint32_t kConnectionMessage = 0x0464;
constexpr int kNotificationGraceMs = 5000;        // beyond the reply time-out

// The IPv4 address of `host` in network byte order, or nothing.
std::optional<uint32_t> resolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Only the first IPv4 result is used.
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  // The address is copied out before freeaddrinfo releases the list that found points into.
  const uint32_t address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return address;
}

// Connects and hooks the window; the id, or -1 with `outcome.failure` saying why.
int32_t connect(const PollRequest& r, platform::WindowHandle window, uint32_t message,
                PollOutcome& outcome) {
  if (!r.tcpHost.empty()) {
    const std::string target = r.tcpHost + ":" + std::to_string(r.tcpPort);
    const std::optional<uint32_t> address = resolve(r.tcpHost);
    if (!address) {
      outcome.failure = "cannot resolve " + r.tcpHost;
      return -1;
    }
    // The library connects to the port that BRENNIX_TCP_PORT names.
    setenv("BRENNIX_TCP_PORT", std::to_string(r.tcpPort).c_str(), 1);
    // The port reaches the library only through the environment variable set just above, which
    // replaces any earlier value; the params carry the window, both messages and the time-out.
    TcpConnectParams params{};
    params.window = window;
    params.responseMessage = message;
    params.connectionMessage = kConnectionMessage;
    // The parser refuses serial options together with --tcp, so the framing here is always fixed.
    params.framing = MB_FRAMING_RTU;
    params.timeoutMs = r.timeoutMs;
    const int32_t id = ConnectTCP(*address, &params);
    // As on the serial path, any id below 1 counts as failure.
    if (id < 1) outcome.failure = "cannot connect to " + target;
    return id;
  }
  int32_t id = -1;
  switch (r.framing) {
    case MB_FRAMING_ASCII: id = ConnectASCII(r.port, r.timeoutMs, &r.settings); break;
    case MB_FRAMING_DANIELS_RTU: id = ConnectDanielsRTU(r.port, r.timeoutMs, &r.settings); break;
    case MB_FRAMING_DANIELS_ASCII:
      id = ConnectDanielsASCII(r.port, r.timeoutMs, &r.settings);
      break;
    default: id = ConnectRTU(r.port, r.timeoutMs, &r.settings); break;
  }
  if (id < 1) {
    // The first call, made with no buffer, supplies the size, and one is added for the terminator
    // of the buffer passed to the second call.
    std::vector<char> reason(static_cast<size_t>(GetConnectFailure(r.port, nullptr, 0)) + 1);
    GetConnectFailure(r.port, reason.data(), static_cast<int32_t>(reason.size()));
    outcome.failure = "cannot open COM" + std::to_string(r.port) + ": " + reason.data();
    return id;
  }
  // Serial connections have the window hooked after they connect; TCP passes its window in params
  // instead.
  HookRspNotification(id, window, message, 0);
  return id;
}

// Waits for the end of the transaction and collects its status, values and conversation.
void collect(const PollRequest& r, int32_t id, platform::MessageWindow& window, uint32_t message,
             PollOutcome& outcome) {
  std::optional<platform::WindowMessage> posted;
  do {
    // Other messages are skipped. Each wait restarts with the time-out plus the grace period, and
    // if nothing arrives, notified stays false.
    posted = window.get(r.timeoutMs + kNotificationGraceMs);
  } while (posted && posted->message != message);
  if (!posted) return;
  outcome.notified = true;
  // The buffer is sized from lParam and both message parameters are passed to ReadDebugData; it is
  // then cut to the number of entries copied, or emptied when that number is zero or negative.
  outcome.conversation.resize(posted->lParam);
  const int32_t copied = ReadDebugData(id, outcome.conversation.data(),
                                       static_cast<int32_t>(posted->wParam),
                                       static_cast<int32_t>(posted->lParam));
  outcome.conversation.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);

  // Writes read no data back: a zero layout leads to a null buffer and zero words below.
  const ReadLayout layout = r.write ? ReadLayout{0, 0, false} : readLayout(r.framing, r.request);
  std::vector<uint16_t> words(layout.words);
  ModbusRequest echoed{};
  outcome.result = MODBUSResponse(id, &echoed, words.empty() ? nullptr : words.data(), layout.words);
  if (outcome.result != MB_OK) return;
  // A long value is two consecutive words copied into a uint32 in host order.
  for (uint16_t i = 0; i < layout.values; ++i) {
    if (layout.longValues) {
      uint32_t value = 0;
      std::memcpy(&value, words.data() + 2 * i, 4);
      outcome.values.push_back(value);
    } else {
      outcome.values.push_back(words[i]);
    }
  }
}

}  // namespace

PollOutcome runPoll(const PollRequest& r) {
  PollOutcome outcome;
  auto window = platform::MessageWindow::create();
  if (!window) {
    outcome.failure = "cannot create a message window";
    return outcome;
  }
  const uint32_t channel = r.tcpHost.empty() ? static_cast<uint32_t>(r.port) : kTcpChannel;
  const uint32_t message = kChannelMessageBase + channel;
  const int32_t id = connect(r, window->handle(), message, outcome);
  // connect has already set the failure, and connected stays false.
  if (id < 1) return outcome;
  outcome.connected = true;
  if (r.write) {
    const std::vector<uint8_t> packed = packWriteValues(r.framing, r.request, r.values);
    outcome.result = WriteMODBUS(id, &r.request, packed.data());
  } else {
    outcome.result = PollMODBUS(id, &r.request);
  }
  // If the library refuses the request, no message is awaited and result holds the refusal code.
  if (outcome.result == MB_OK) collect(r, id, *window, message, outcome);
  // Closed on every path once a connection exists, whatever the result.
  CloseConnection(id);
  return outcome;
}

}  // namespace poller
