// What a channel needs from the server around it.
#pragma once

#include "platform/message_window.h"
#include "server/protocol/message_record.h"

namespace torvex {

class ChannelHost {
 public:
  virtual ~ChannelHost() = default;
  // The server's main window: the library posts its notifications there.
  virtual platform::WindowHandle mainWindow() const = 0;
  // Sends a reply to a client through a fresh slot. False when it was dropped.
  virtual bool postToClient(const protocol::MessageRecord& message,
                            platform::WindowHandle client) = 0;
  // A counter, the last reply or the conversation of a channel changed: repaint.
  virtual void channelChanged(int channel) = 0;
  // False once the client's window is gone (the client ended or was killed): its requests that
  // have not started yet are dropped.
  virtual bool clientAlive(platform::WindowHandle client) const = 0;
};

}  // namespace torvex
