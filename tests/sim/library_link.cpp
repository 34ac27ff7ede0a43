/*
 * Wraps one libbrennix serial connection so a test can run transactions as blocking calls. open
 * connects with ASCII or RTU framing, then hooks the connection's response notification to a
 * private message window under a message number derived from the port. read and write each start
 * one transaction. finish then waits on that window for the notification, copies the logged
 * conversation and collects the result with MODBUSResponse. A link whose connect succeeded closes
 * its connection when destroyed.
 */
#include "library_link.h"

#include <algorithm>

namespace testsupport {

namespace {
constexpr uint32_t kChannelMessageBase = 0x0465;  // the server's message: 0x0465 + channel
constexpr int kNotificationGraceMs = 10000;       // on top of the reply time-out
}  // namespace

std::unique_ptr<LibraryLink> LibraryLink::open(uint16_t framing, int port, int timeoutMs,
                                               std::string& error,
                                               const SerialSettings* settings) {
  std::unique_ptr<LibraryLink> link(new LibraryLink());
  link->window_ = platform::MessageWindow::create();
  if (!link->window_) {
    error = "cannot create a message window";
    return nullptr;
  }
  // The defaults apply only when no settings are given; a SerialSettings that is passed replaces
  // the whole struct, not just the baud rate and data bits.
  SerialSettings line{};
  line.baudRate = 19200;
  line.dataBits = 8;
  if (settings != nullptr) line = *settings;
  // Every framing other than MB_FRAMING_ASCII goes to ConnectRTU.
  link->id_ = framing == MB_FRAMING_ASCII ? ConnectASCII(port, timeoutMs, &line)
                                          : ConnectRTU(port, timeoutMs, &line);
  // Ids below 1 mean failure; the link is dropped while id_ is still below 1, so its destructor
  // closes nothing.
  if (link->id_ < 1) {
    char reason[256] = "";
    GetConnectFailure(port, reason, sizeof reason);
    error = "connect to COM" + std::to_string(port) + " failed: " + reason;
    return nullptr;
  }
  link->timeoutMs_ = timeoutMs;
  link->responseMessage_ = kChannelMessageBase + static_cast<uint32_t>(port);
  // If the hook is refused, dropping the link closes the connection that was just opened, because
  // id_ is already positive.
  if (HookRspNotification(link->id_, link->window_->handle(), link->responseMessage_, 0) != 0) {
    error = "HookRspNotification refused";
    return nullptr;
  }
  return link;
}

LibraryLink::~LibraryLink() {
  if (id_ > 0) CloseConnection(id_);
}

Outcome LibraryLink::read(uint8_t function, uint16_t startRegister, uint16_t count, uint8_t slave) {
  const ModbusRequest request{slave, function, startRegister, count};
  return finish(PollMODBUS(id_, &request), count);
}

Outcome LibraryLink::write(uint8_t function, uint16_t startRegister,
                           const std::vector<uint16_t>& values, uint8_t slave) {
  const ModbusRequest request{slave, function, startRegister, static_cast<uint16_t>(values.size())};
  return finish(WriteMODBUS(id_, &request, values.data()), 0);
}

Outcome LibraryLink::finish(int32_t started, uint16_t count) {
  Outcome outcome;
  outcome.started = started;
  // A transaction that did not start returns at once, with notified false and status -1.
  if (started != 0) return outcome;
  for (;;) {
    // Messages with other numbers are skipped. When nothing arrives within the reply time-out plus
    // the 10 s grace, the outcome comes back without MODBUSResponse being called.
    const auto message = window_->get(timeoutMs_ + kNotificationGraceMs);
    if (!message) return outcome;
    if (message->message != responseMessage_) continue;
    outcome.notified = true;
    outcome.lParam = message->lParam;
    outcome.conversation.resize(message->lParam);
    const int32_t copied = ReadDebugData(id_, outcome.conversation.data(),
                                         static_cast<int32_t>(message->wParam),
                                         static_cast<int32_t>(message->lParam));
    outcome.conversation.resize(static_cast<std::size_t>(std::max(copied, 0)));
    break;
  }
  // Writes pass a count of 0, so MODBUSResponse gets a null value buffer and only fills the status
  // and the echoed request.
  outcome.values.resize(count);
  outcome.status = MODBUSResponse(id_, &outcome.echoed, count ? outcome.values.data() : nullptr, count);
  return outcome;
}

}  // namespace testsupport
