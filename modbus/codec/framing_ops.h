// One table of operations per framing family. The transport-neutral core works on the ADU (slave
// address, function code, data); a family turns it into wire bytes with their checksum and back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/codec.h"

namespace brennix::codec::detail {

struct FramingOps {
  // Wire length of a frame that carries `aduLength` ADU bytes.
  size_t (*frameLength)(size_t aduLength);
  // Writes the frame of `adu` to `out`, which holds frameLength(aduLength) bytes.
  void (*encode)(const uint8_t* adu, size_t aduLength, uint8_t* out);
  // ADU byte `index` of a received frame; false when that part of the frame has not arrived.
  bool (*aduByteAt)(const uint8_t* frame, size_t received, size_t index, uint8_t& value);
  // 0 when the frame's checksum matches, 265 when it does not, 263 when the frame is too short
  // or malformed to carry one.
  int (*checkIntegrity)(const uint8_t* frame, size_t received);
  // Copies the ADU of an intact frame into `adu` (room for `capacity` bytes) and returns its
  // length; 0 when it does not fit.
  size_t (*decode)(const uint8_t* frame, size_t received, uint8_t* adu, size_t capacity);
};

extern const FramingOps kRtuOps;    // binary ADU + CRC-16, low byte first
extern const FramingOps kAsciiOps;  // ':' + hex ADU + hex LRC + CR LF
extern const FramingOps kBareOps;   // the ADU as it is (Modbus TCP puts it behind its header)

// Framings 0 (ASCII) and 2 (Daniels ASCII) use the ASCII family, every other framing RTU.
const FramingOps& framingOps(uint16_t framing);

// buildRequest and checkReply in the family `ops`; `framing` still decides the value widths.
BuiltFrame buildFrame(const FramingOps& ops, uint16_t framing, const ModbusRequest& request,
                      const uint8_t* dataArea, uint8_t* out, size_t outSize);
int checkFrame(const FramingOps& ops, uint16_t framing, const ModbusRequest& request,
               const uint8_t* reply, size_t received, size_t expectedReply, uint8_t* dataArea);

}  // namespace brennix::codec::detail
