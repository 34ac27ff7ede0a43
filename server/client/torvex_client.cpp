/*
 * Client of the torvex server. open() joins the shared region and makes a reply window, send()
 * copies a request into a free slot and posts it to the server's window, and take() copies a reply
 * out of its slot and frees the slot. receive() waits on the window for WM_USER messages whose
 * wParam is a slot number. transact() first drains replies left from earlier calls, so an old
 * answer is not taken for the new one.
 */
#include "server/client/torvex_client.h"

#include <chrono>
#include <cstring>

namespace torvex::client {

using Clock = std::chrono::steady_clock;

const char* statusText(Status status) {
  switch (status) {
    case Status::Ok: return "ok";
    case Status::NoServer: return "no server running";
    case Status::NoFreeSlot: return "no free message slot";
    case Status::PostFailed: return "server did not take the message";
    case Status::TimedOut: return "no reply in time";
  }
  // Reached only for a value outside the enumerators.
  return "unknown";
}

std::unique_ptr<TorvexClient> TorvexClient::open() {
  auto region = protocol::SharedRegion::open();
  if (!region) return nullptr;
  auto window = platform::MessageWindow::create();
  if (!window) return nullptr;
  return std::unique_ptr<TorvexClient>(new TorvexClient(std::move(region), std::move(window)));
}

platform::WindowHandle TorvexClient::serverWindow() const {
  const platform::WindowHandle server = region_->serverWindow();
  // The region may still name a server whose window is gone; isWindow filters that out, so send
  // reports NoServer.
  return server != 0 && platform::isWindow(server) ? server : 0;
}

Status TorvexClient::send(const MessageRecord& request, platform::WindowHandle replyWindow) {
  const platform::WindowHandle server = serverWindow();
  if (server == 0) return Status::NoServer;
  const auto slot = region_->takeSlot(window());
  if (!slot) return Status::NoFreeSlot;
  protocol::Slot& target = region_->slot(*slot);
  // The reply window may differ from this client's own window.
  target.notifyWindow = replyWindow;
  std::memcpy(target.message.bytes, request.bytes, protocol::kMessageBytes);
  return region_->postSlot(*slot, server) ? Status::Ok : Status::PostFailed;
}

std::optional<MessageRecord> TorvexClient::take(uint32_t slot) {
  // A WM_USER whose slot holds nothing gives an empty result. Otherwise the slot is freed right
  // after its bytes are copied.
  if (!region_->isTaken(slot)) return std::nullopt;
  MessageRecord message;
  std::memcpy(message.bytes, region_->slot(slot).message.bytes, protocol::kMessageBytes);
  region_->freeSlot(slot);
  return message;
}

Status TorvexClient::receive(MessageRecord& reply, int timeoutMs) {
  // The deadline is fixed once, so skipped messages do not extend the total wait. For example,
  // with 1000 ms and a foreign message at 300 ms, about 700 ms are left for the next get.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const auto message = window_->get(static_cast<int>(left > 0 ? left : 0));
    if (!message) return Status::TimedOut;
    // Other window messages are dropped and the wait goes on.
    if (message->message != platform::WM_USER) continue;
    if (auto taken = take(message->wParam)) {
      reply = *taken;
      return Status::Ok;
    }
  }
}

void TorvexClient::discardWaiting() {
  // tryGet does not wait, so this only empties messages already queued, freeing the slot of each
  // WM_USER.
  while (const auto message = window_->tryGet()) {
    if (message->message == platform::WM_USER) take(message->wParam);
  }
}

Status TorvexClient::transact(const MessageRecord& request, MessageRecord& reply, int timeoutMs) {
  discardWaiting();
  const Status sent = send(request);
  if (sent != Status::Ok) return sent;
  return receive(reply, timeoutMs);
}

}  // namespace torvex::client
