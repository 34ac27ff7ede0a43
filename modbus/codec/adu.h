// The framing-neutral core: request ADUs (slave address, function, data) from a request and
// the data area, the length of the reply ADU to expect, and unpacking of a reply ADU.
// Callers pass only requests that checkRequest admits, so every value fits the data area and
// every request fits kMaxAduBytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/function_rules.h"

namespace brennix::codec::detail {

// Slave, function, address, count, byte count and at most 255 data bytes.
constexpr size_t kMaxAduBytes = 7 + 255;

// Writes the request ADU to `adu` (kMaxAduBytes) and returns its length.
size_t buildRequestAdu(const FunctionRule& rule, size_t valueBytes, const ModbusRequest& request,
                       const uint8_t* dataArea, uint8_t* adu);

// Length of the reply ADU that answers the request.
size_t replyAduLength(const FunctionRule& rule, size_t valueBytes, const ModbusRequest& request);

// True when a reply ADU of replyAduLength bytes answers the request: a read's byte count is the
// one asked for (modulo 256, as the one-byte field carries it), a write's echo repeats the
// request's address and value or count (a mask write's, address and both masks). The function
// code is checked by the caller. `dataArea` holds the values the request wrote.
bool replyAnswersRequest(const FunctionRule& rule, size_t valueBytes, const ModbusRequest& request,
                         const uint8_t* dataArea, const uint8_t* replyAdu);

// Stores the values of a reply ADU of replyAduLength bytes in the data area.
void unpackReplyAdu(const FunctionRule& rule, size_t valueBytes, const ModbusRequest& request,
                    const uint8_t* adu, uint8_t* dataArea);

}  // namespace brennix::codec::detail
