// Modbus master frame codec for the four serial framings and the bare ADUs of Modbus TCP: request
// checks, frame building, and reply checking and unpacking. Pure functions over caller-owned
// buffers; no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "brennix/brennix.h"

namespace brennix::codec {

// Room for any frame the worker handles: a transparent string of 540 bytes, and every request
// and reply the checks admit (the longest, 527 characters, is an ASCII write of 127 registers;
// ASCII reads of 128 registers and Daniels ASCII reads of 64 long registers answer with 523).
constexpr size_t kFrameBufferSize = 1100;

enum class Kind { Read, Write };

// Checks a request before it is accepted, in the library's order, and returns 0 or the result
// code: slave 0 in a read (259), startRegister 0 (258), count 0 or past register 65535 (260),
// function of another kind or unknown (261), count limit (260), and what the data area and a
// one-byte byte count can hold (260): at most 128 coils; at most 64 long registers read; at
// most 127 registers (63 long) written by function 16; at most 64 values in any Daniels write,
// whose values are handed over 4 bytes each.
int checkRequest(uint16_t framing, Kind kind, const ModbusRequest& request);

// True when the request moves 32-bit values (Daniels framing, function 3, 4 or 16, register
// above 5000).
bool isLongRegister(uint16_t framing, const ModbusRequest& request);

struct BuiltFrame {
  int status = 0;           // 0, or 262, a code of checkRequest, or 260 (output too small)
  size_t length = 0;        // bytes of the frame
  size_t expectedReply = 0; // bytes to wait for; 0 = no reply awaited (broadcast write)
};

// Builds the request frame into `out` (kFrameBufferSize bytes; a smaller outSize that cannot
// hold the frame gives 260 and leaves it unwritten). `dataArea` is the connection's
// MB_DATA_AREA_BYTES-byte data area (values to write), null when it has none. Framings 0 and 2
// are ASCII, every other framing RTU. A request that checkRequest refuses gives its code.
BuiltFrame buildRequest(uint16_t framing, const ModbusRequest& request, const uint8_t* dataArea,
                        uint8_t* out, size_t outSize);

// Checks the `received` bytes of a reply against the request and, when it passes, unpacks its
// values into `dataArea` (MB_DATA_AREA_BYTES bytes). Returns the result code: 267 another
// slave; the exception code (263 when it is missing or 0; 274 when the exception is to another
// function); 263 when received is not expectedReply, or not the length the request's reply
// has; 265 checksum; then 261 or 260 for a request that checkRequest refuses; 274 for a reply
// that does not answer this request (another function code, another byte count, a write echo
// of another address, value, count or masks); else 0 and the values. No data area gives 262; a
// broadcast write with expectedReply 0 gives 0. Nothing is read past `received`, nothing is
// written past the request's values, and nothing at all when the result is not 0.
int checkReply(uint16_t framing, const ModbusRequest& request, const uint8_t* reply,
               size_t received, size_t expectedReply, uint8_t* dataArea);

// Modbus TCP: the same requests as ADUs alone (unit identifier, function, data), as they stand
// behind the MBAP header. `framing` decides the value widths as on a serial line (long registers
// in the Daniels framings). Every request, unit 0 included, expects a reply: expectedReply is
// the reply ADU's length.
BuiltFrame buildRequestAdu(uint16_t framing, const ModbusRequest& request,
                           const uint8_t* dataArea, uint8_t* out, size_t outSize);

// Checks a reply ADU of `length` bytes like checkReply (another unit 267, exception code, 263
// for a wrong length, 274 for a reply to another request).
int checkReplyAdu(uint16_t framing, const ModbusRequest& request, const uint8_t* adu,
                  size_t length, uint8_t* dataArea);

uint16_t crc16(const uint8_t* data, size_t length);  // Modbus RTU CRC (0xFFFF, 0xA001)
uint8_t lrc(const uint8_t* data, size_t length);     // two's complement of the byte sum

}  // namespace brennix::codec
