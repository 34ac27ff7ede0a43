// The server without its window: the eleven channels, the handling of client messages from the
// shared region, and the routing of the library's notifications. Everything runs on the one
// thread that calls handleMessage.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/message_window.h"
#include "server/core/channel_host.h"
#include "server/core/modbus_channel.h"
#include "server/protocol/shared_region.h"
#include "server/protocol/slot_reclaimer.h"

namespace torvex {

// What the server window does for the client commands and the channel changes.
class ServerEvents {
 public:
  virtual ~ServerEvents() = default;
  virtual void closeRequested() = 0;
  virtual void showRequested() = 0;
  virtual void hideRequested() = 0;
  virtual void channelChanged(int channel) = 0;
};

// Single-instance rule: claims ServerWindow for `window` under the lock unless it names another
// live window. A handle left behind by a server that died is taken over.
bool claimServerWindow(protocol::SharedRegion& region, platform::WindowHandle window);
// Clears ServerWindow at exit when it still names `window`.
void releaseServerWindow(protocol::SharedRegion& region, platform::WindowHandle window);

class ServerCore final : public ChannelHost {
 public:
  ServerCore(protocol::SharedRegion& region, ModbusLibrary& library,
             platform::WindowHandle mainWindow, ServerEvents& events);
  ~ServerCore() override;

  // A message posted to the main window: WM_USER from a client (wParam = slot), 0x0464 from the
  // library (modem call events), 0x0465 + channel from the library (transaction ended).
  void handleMessage(const platform::WindowMessage& message);

  // Frees the slots that dead processes were to free (see SlotReclaimer); called every
  // kReclaimIntervalMs. Returns the number freed.
  static constexpr int kReclaimIntervalMs = 2000;
  int reclaimDeadSlots();

  CModbusChannel& channel(int number) { return *channels_.at(static_cast<size_t>(number)); }
  const CModbusChannel& channel(int number) const {
    return *channels_.at(static_cast<size_t>(number));
  }

  // ChannelHost
  platform::WindowHandle mainWindow() const override { return mainWindow_; }
  bool postToClient(const protocol::MessageRecord& message,
                    platform::WindowHandle client) override;
  void channelChanged(int channel) override { events_.channelChanged(channel); }
  bool clientAlive(platform::WindowHandle client) const override {
    return platform::isWindow(client);
  }

 private:
  void onClientMessage(uint32_t slot);

  protocol::SharedRegion& region_;
  protocol::SlotReclaimer reclaimer_;
  platform::WindowHandle mainWindow_;
  ServerEvents& events_;
  std::array<std::unique_ptr<CModbusChannel>, protocol::kChannelCount> channels_;
};

}  // namespace torvex
