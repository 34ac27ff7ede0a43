// How an open-channel request (code 1) sets a channel's connection values.
#pragma once

#include <cstdint>

#include "server/core/channel_config.h"
#include "server/protocol/message_record.h"

namespace torvex {

// BaudCode 0..13 gives 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600,
// 115200, 128000, 256000; any other code 19200.
uint32_t baudRateFromCode(uint16_t baudCode);

// The channel values an open request asks for. Flow flags become 0 or 1 (the library tests bit
// 0 only, the request means any nonzero value).
ChannelConfig configFromOpenRequest(const protocol::OpenRequest& request);

}  // namespace torvex
