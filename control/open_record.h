// The open-channel message (code 1) that Serial::Open sends, built from the control's settings.
#pragma once

#include "server/protocol/message_record.h"

class Serial;

// Channel = Port; Protocol 1 (ASCII) for ProtocolCode 1, else 0 (RTU); the other codes are passed
// as the message defines them. A TimeoutMs of 0 or below becomes 1000; the RTS delays are
// clamped to the 0..255 ms that their byte holds.
torvex::protocol::MessageRecord OpenRecordFor(const Serial& serial);
