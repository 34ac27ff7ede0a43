// The client side of the message protocol with torvex: a request goes out in a freshly taken
// slot of the shared region, the reply comes back in another slot with a WM_USER naming it.
// Blocking callers use transact(); event-loop callers send() with their own window as the reply
// window and call take() for the slot number of each WM_USER they receive.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/message_window.h"
#include "server/protocol/message_record.h"
#include "server/protocol/shared_region.h"

namespace torvex::client {

using protocol::MessageRecord;

enum class Status {
  Ok,
  NoServer,    // no live server window in the region
  NoFreeSlot,  // all 64 slots are taken
  PostFailed,  // the server window did not take the message
  TimedOut,    // no reply within the time allowed
};

const char* statusText(Status status);

class TorvexClient {
 public:
  // Opens the region and the lock and creates the client's own reply window. Null on failure.
  static std::unique_ptr<TorvexClient> open();

  platform::WindowHandle window() const { return window_->handle(); }
  // Readable while a reply waits for this client's own window (for poll or a QSocketNotifier).
  int fd() const { return window_->fd(); }
  protocol::SharedRegion& region() { return *region_; }

  // The server's window when one is running, else 0.
  platform::WindowHandle serverWindow() const;

  // Sends `request` (a request or a server command) without waiting; its reply, if any, goes to
  // `replyWindow`.
  Status send(const MessageRecord& request, platform::WindowHandle replyWindow);
  Status send(const MessageRecord& request) { return send(request, window()); }

  // The message left in `slot` for this client, copied out; the slot is freed. Empty when the slot
  // number is out of range or the slot holds nothing.
  std::optional<MessageRecord> take(uint32_t slot);

  // Waits up to timeoutMs for the next reply to the client's own window.
  Status receive(MessageRecord& reply, int timeoutMs);

  // Frees the slots of replies that are already waiting (answers to requests given up on).
  void discardWaiting();

  // discardWaiting, send, receive.
  Status transact(const MessageRecord& request, MessageRecord& reply, int timeoutMs);

 private:
  TorvexClient(std::unique_ptr<protocol::SharedRegion> region,
               std::unique_ptr<platform::MessageWindow> window)
      : region_(std::move(region)), window_(std::move(window)) {}

  std::unique_ptr<protocol::SharedRegion> region_;
  std::unique_ptr<platform::MessageWindow> window_;
};

}  // namespace torvex::client
