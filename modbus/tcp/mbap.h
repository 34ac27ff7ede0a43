// The Modbus application protocol header (MBAP) that puts an ADU on a TCP stream: transaction
// identifier, protocol identifier 0, and the length of what follows (unit identifier and PDU).
#pragma once

#include <cstddef>
#include <cstdint>

namespace brennix::mbap {

constexpr size_t kHeaderBytes = 6;
// The receive buffer holds one frame of up to this many bytes; the send buffer is as large.
constexpr size_t kFrameBufferBytes = 524;
constexpr size_t kMaxAduBytes = kFrameBufferBytes - kHeaderBytes;
constexpr size_t kShortestAdu = 2;  // unit identifier, function

struct Header {
  uint8_t transaction[2];  // as sent: compared byte for byte
  uint16_t protocol;
  uint16_t length;         // bytes after the header
};

// Writes the header of an ADU of `aduLength` bytes. The transaction identifier goes out as it
// lies in memory, low byte first, as peers have always been sent it; they echo it unchanged.
void writeHeader(uint16_t transactionId, size_t aduLength, uint8_t* out);

// The header at the start of `frame` (at least kHeaderBytes).
Header readHeader(const uint8_t* frame);

// Bytes of the whole frame that a header announces.
inline size_t frameBytes(const Header& header) { return kHeaderBytes + header.length; }

// True when the frame could hold a reply: an ADU of at least a unit and a function that fits
// the receive buffer.
inline bool usable(const Header& header) {
  return header.length >= kShortestAdu && header.length <= kMaxAduBytes;
}

}  // namespace brennix::mbap
