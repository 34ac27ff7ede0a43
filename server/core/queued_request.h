// A client's request waiting in a channel's queue; its reply is built in the record itself.
#pragma once

#include "platform/message_window.h"
#include "server/protocol/message_record.h"

namespace torvex {

struct CQueuedRequest {
  platform::WindowHandle clientWindow = 0;
  protocol::MessageRecord message{};
};

}  // namespace torvex
