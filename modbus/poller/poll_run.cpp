#include "poll_run.h"

#include <cstring>

#include "platform/message_window.h"

namespace poller {
namespace {

constexpr uint32_t kChannelMessageBase = 0x0465;  // the server's message: 0x0465 + channel
constexpr int kNotificationGraceMs = 5000;        // beyond the reply time-out

int32_t connect(const PollRequest& r) {
  switch (r.framing) {
    case MB_FRAMING_ASCII: return ConnectASCII(r.port, r.timeoutMs, &r.settings);
    case MB_FRAMING_DANIELS_RTU: return ConnectDanielsRTU(r.port, r.timeoutMs, &r.settings);
    case MB_FRAMING_DANIELS_ASCII: return ConnectDanielsASCII(r.port, r.timeoutMs, &r.settings);
    default: return ConnectRTU(r.port, r.timeoutMs, &r.settings);
  }
}

// Waits for the end of the transaction and collects its status, values and conversation.
void collect(const PollRequest& r, int32_t id, platform::MessageWindow& window, uint32_t message,
             PollOutcome& outcome) {
  std::optional<platform::WindowMessage> posted;
  do {
    posted = window.get(r.timeoutMs + kNotificationGraceMs);
  } while (posted && posted->message != message);
  if (!posted) return;
  outcome.notified = true;
  outcome.conversation.resize(posted->lParam);
  const int32_t copied = ReadDebugData(id, outcome.conversation.data(),
                                       static_cast<int32_t>(posted->wParam),
                                       static_cast<int32_t>(posted->lParam));
  outcome.conversation.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);

  const ReadLayout layout = r.write ? ReadLayout{0, 0, false} : readLayout(r.framing, r.request);
  std::vector<uint16_t> words(layout.words);
  ModbusRequest echoed{};
  outcome.result = MODBUSResponse(id, &echoed, words.empty() ? nullptr : words.data(), layout.words);
  if (outcome.result != MB_OK) return;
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
  if (!window) return outcome;
  const int32_t id = connect(r);
  if (id < 1) return outcome;
  outcome.connected = true;
  const uint32_t message = kChannelMessageBase + static_cast<uint32_t>(r.port);
  HookRspNotification(id, window->handle(), message, 0);
  if (r.write) {
    const std::vector<uint8_t> packed = packWriteValues(r.framing, r.request, r.values);
    outcome.result = WriteMODBUS(id, &r.request, packed.data());
  } else {
    outcome.result = PollMODBUS(id, &r.request);
  }
  if (outcome.result == MB_OK) collect(r, id, *window, message, outcome);
  CloseConnection(id);
  return outcome;
}

}  // namespace poller
