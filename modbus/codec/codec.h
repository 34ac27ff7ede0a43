// Modbus master frame codec for the four serial framings: request checks, frame building, and
// reply checking and unpacking. Pure functions over caller-owned buffers; no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "brennix/brennix.h"

namespace brennix::codec {

// Longest frame any request or reply the checks admit can take (a transparent string of 540
// bytes; a Daniels ASCII reply of 63 long registers is 11 + 8 x 63 characters).
constexpr size_t kFrameBufferSize = 1100;

enum class Kind { Read, Write };

// Checks a request before it is accepted, in the library's order, and returns 0 or the result
// code: startRegister 0 (258), slave 0 in a read (259), count and range (260), function (261),
// count limit (260), and what the data area and a one-byte byte count can hold (260).
int checkRequest(uint16_t framing, Kind kind, const ModbusRequest& request);

// True when the request moves 32-bit values (Daniels framing, function 3, 4 or 16, register
// above 5000).
bool isLongRegister(uint16_t framing, const ModbusRequest& request);

struct BuiltFrame {
  int status = 0;           // 0, or 261 / 262 / 260 with no frame
  size_t length = 0;        // bytes of the frame
  size_t expectedReply = 0; // bytes to wait for; 0 = no reply awaited (broadcast write)
};

// Builds the request frame into `out` (kFrameBufferSize bytes). `dataArea` is the connection's
// MB_DATA_AREA_BYTES-byte data area (values to write), null when it has none.
BuiltFrame buildRequest(uint16_t framing, const ModbusRequest& request, const uint8_t* dataArea,
                        uint8_t* out, size_t outSize);

// Checks the `received` bytes of a reply against the request and, when it passes, unpacks its
// values into `dataArea` (MB_DATA_AREA_BYTES bytes). Returns the result code. Nothing is read
// past `received` and nothing is written past the data area.
int checkReply(uint16_t framing, const ModbusRequest& request, const uint8_t* reply,
               size_t received, size_t expectedReply, uint8_t* dataArea);

uint16_t crc16(const uint8_t* data, size_t length);  // Modbus RTU CRC (0xFFFF, 0xA001)
uint8_t lrc(const uint8_t* data, size_t length);     // two's complement of the byte sum

}  // namespace brennix::codec
