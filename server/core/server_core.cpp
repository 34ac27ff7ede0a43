#include "server/core/server_core.h"

#include <cstring>

namespace torvex {

namespace code = protocol::code;
using protocol::MessageRecord;

bool claimServerWindow(protocol::SharedRegion& region, platform::WindowHandle window) {
  platform::NamedLockGuard guard(region.lock());
  const platform::WindowHandle current = region.serverWindow();
  if (current != 0 && current != window && platform::isWindow(current)) return false;
  region.setServerWindow(window);
  return true;
}

void releaseServerWindow(protocol::SharedRegion& region, platform::WindowHandle window) {
  platform::NamedLockGuard guard(region.lock());
  if (region.serverWindow() == window) region.setServerWindow(0);
}

ServerCore::ServerCore(protocol::SharedRegion& region, ModbusLibrary& library,
                       platform::WindowHandle mainWindow, ServerEvents& events)
    : region_(region), reclaimer_(region), mainWindow_(mainWindow), events_(events) {
  for (size_t i = 0; i < channels_.size(); ++i) {
    channels_[i] = std::make_unique<CModbusChannel>(static_cast<int>(i), library, *this);
  }
}

ServerCore::~ServerCore() = default;

void ServerCore::handleMessage(const platform::WindowMessage& message) {
  if (message.message == platform::WM_USER) {
    onClientMessage(message.wParam);
  } else if (message.message == kConnectionMessage) {
    const bool tcpEvent =
        message.wParam == MB_EVENT_TCP_CONNECTED || message.wParam == MB_EVENT_TCP_CLOSED;
    channel(tcpEvent ? protocol::kTcpChannel : protocol::kModemChannel)
        .onCallState(message.wParam, message.lParam);
  } else if (message.message >= kResponseMessageBase &&
             message.message < kResponseMessageBase + protocol::kChannelCount) {
    channel(static_cast<int>(message.message - kResponseMessageBase))
        .onLibraryResponse(message.wParam, message.lParam);
  }
}

// A slot number outside 0..63, or a slot that holds no message, is ignored: nothing is read or
// written. The message is copied out first, so the client cannot change it while it is handled,
// and the request's slot is free again before any reply needs one.
void ServerCore::onClientMessage(uint32_t slotNumber) {
  if (!region_.isTaken(slotNumber)) return;
  protocol::Slot& slot = region_.slot(slotNumber);
  const platform::WindowHandle client = slot.notifyWindow;
  // A record that names the server itself for its reply is dropped: the reply would come back
  // here as a request, and a refused one would go round between the server and itself forever.
  if (client == mainWindow_) {
    region_.freeSlot(slotNumber);
    return;
  }
  MessageRecord message;
  std::memcpy(message.bytes, slot.message.bytes, protocol::kMessageBytes);

  switch (message.header.code) {
    case code::kCloseServer:
      region_.freeSlot(slotNumber);
      events_.closeRequested();
      return;
    case code::kShowServer:
      region_.freeSlot(slotNumber);
      events_.showRequested();
      return;
    case code::kHideServer:
      region_.freeSlot(slotNumber);
      events_.hideRequested();
      return;
    default: break;
  }

  if (message.header.channel >= protocol::kChannelCount) {
    // Refused in the request's own slot, which the client frees; a dead client cannot.
    slot.message.header.code = code::kBadChannel;
    region_.postSlot(slotNumber, client);
    return;
  }
  region_.freeSlot(slotNumber);
  channel(message.header.channel).enqueue(message, client);
}

int ServerCore::reclaimDeadSlots() { return reclaimer_.sweep(); }

// A reply that finds no free slot is dropped. One whose client window is gone gives its slot
// back at once, so dead clients cannot use up the slots.
bool ServerCore::postToClient(const MessageRecord& message, platform::WindowHandle client) {
  const auto slotNumber = region_.takeSlot(mainWindow_);
  if (!slotNumber) return false;
  protocol::Slot& slot = region_.slot(*slotNumber);
  slot.notifyWindow = client;
  std::memcpy(slot.message.bytes, message.bytes, protocol::kMessageBytes);
  return region_.postSlot(*slotNumber, client);
}

}  // namespace torvex
