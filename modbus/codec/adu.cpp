/*
 * Turns a checked request and the data area into a request ADU, predicts the length of the reply
 * ADU, checks that a reply answers the request, and copies its values back into the data area. The
 * data area holds values in host byte order as 2-byte slots, or as 4-byte slots when valueBytes is
 * 4, while the ADU carries them big-endian. The layout of the function's rule picks the case in
 * each routine. replyAnswersRequest rebuilds the request with buildRequestAdu to compare a write's
 * echo, so both must agree on the request bytes.
 */
#include "codec/adu.h"

#include <cstring>

namespace brennix::codec::detail {
namespace {

constexpr size_t kReplyDataOffset = 3;  // slave, function, byte count
constexpr size_t kEchoReplyBytes = 6;   // slave, function, address, value or count
constexpr size_t kMaskReplyBytes = 8;   // slave, function, address, AND mask, OR mask
// Unpacking a read whose values fill the data area therefore never needs more than one ADU buffer.
static_assert(kReplyDataOffset + MB_DATA_AREA_BYTES <= kMaxAduBytes,
              "a reply that fills the data area fits the ADU buffer");

// memcpy reads the slot in host byte order with no alignment demand on the data area.
uint16_t areaValue16(const uint8_t* dataArea, size_t index) {
  uint16_t value;
  std::memcpy(&value, dataArea + 2 * index, sizeof value);
  return value;
}

uint32_t areaValue32(const uint8_t* dataArea, size_t index) {
  uint32_t value;
  std::memcpy(&value, dataArea + 4 * index, sizeof value);
  return value;
}

void storeArea16(uint8_t* dataArea, size_t index, uint16_t value) {
  std::memcpy(dataArea + 2 * index, &value, sizeof value);
}

void storeArea32(uint8_t* dataArea, size_t index, uint32_t value) {
  std::memcpy(dataArea + 4 * index, &value, sizeof value);
}

// Appends `width` bytes of `value`, most significant first; returns the next position.
size_t putBigEndian(uint8_t* adu, size_t pos, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    // For value 0x1234 and width 2, adu[pos] gets 0x12 and adu[pos+1] gets 0x34.
    adu[pos + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
  }
  return pos + width;
}

uint32_t getBigEndian(const uint8_t* bytes, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | bytes[i];
  return value;
}

// Rounds up to whole bytes: 10 coils take 2 bytes, 8 coils take 1.
size_t packedCoilBytes(uint16_t count) { return (count + 7U) / 8U; }

// Coil k goes to bit k mod 8 of byte k / 8; the unused high bits of the last byte stay 0.
size_t packCoils(const uint8_t* dataArea, uint16_t count, uint8_t* out) {
  const size_t bytes = packedCoilBytes(count);
  std::memset(out, 0, bytes);
  for (size_t k = 0; k < count; ++k) {
    // Any nonzero slot sets the coil: slot 9 set gives bit 1 of byte 1.
    if (areaValue16(dataArea, k) != 0) out[k / 8] = static_cast<uint8_t>(out[k / 8] | (1U << (k % 8)));
  }
  return bytes;
}

}  // namespace

size_t buildRequestAdu(const FunctionRule& rule, size_t valueBytes, const ModbusRequest& request,
                       const uint8_t* dataArea, uint8_t* adu) {
  adu[0] = request.slave;
  adu[1] = request.function;
  // The wire address counts from 0 while startRegister counts from 1, so start register 1 goes out
  // as 0x0000.
  size_t pos = putBigEndian(adu, 2, request.startRegister - 1U, 2);
  switch (rule.layout) {
    case Layout::ReadBits:
    case Layout::ReadRegisters:
    case Layout::ReadItems:
      return putBigEndian(adu, pos, request.count, 2);
    case Layout::WriteCoil:
      // Any nonzero value in slot 0 turns the coil on as 0xFF00; only 0 sends 0x0000.
      return putBigEndian(adu, pos, areaValue16(dataArea, 0) != 0 ? 0xFF00U : 0x0000U, 2);
    case Layout::WriteRegister:
      return putBigEndian(adu, pos, areaValue16(dataArea, 0), 2);
    case Layout::MaskWrite:
      // Slot 0 is sent as the AND mask, slot 1 as the OR mask.
      pos = putBigEndian(adu, pos, areaValue16(dataArea, 0), 2);
      return putBigEndian(adu, pos, areaValue16(dataArea, 1), 2);
    case Layout::WriteCoils: {
      pos = putBigEndian(adu, pos, request.count, 2);
      // The coils are packed past the byte-count position first, and the count byte is filled in
      // once their length is known.
      const size_t bytes = packCoils(dataArea, request.count, adu + pos + 1);
      adu[pos] = static_cast<uint8_t>(bytes);
      return pos + 1 + bytes;
    }
    case Layout::WriteRegisters:
      pos = putBigEndian(adu, pos, request.count, 2);
      // The byte count is truncated to one byte: 10 registers of 2 bytes give 20.
      adu[pos++] = static_cast<uint8_t>(request.count * valueBytes);
      for (size_t i = 0; i < request.count; ++i) {
        // With 4-byte values each register is read from a 32-bit slot and sent as 4 bytes.
        const uint32_t value = valueBytes == 4 ? areaValue32(dataArea, i) : areaValue16(dataArea, i);
        pos = putBigEndian(adu, pos, value, valueBytes);
      }
      return pos;
  }
  // Reached only for a layout value that no case names.
  return pos;
}

size_t replyAduLength(const FunctionRule& rule, size_t valueBytes, const ModbusRequest& request) {
  switch (rule.layout) {
    // For 10 coils: 3 header bytes plus 2 data bytes gives 5.
    case Layout::ReadBits: return kReplyDataOffset + packedCoilBytes(request.count);
    case Layout::ReadRegisters: return kReplyDataOffset + valueBytes * request.count;
    case Layout::ReadItems: return kReplyDataOffset + 4U * request.count;
    case Layout::MaskWrite: return kMaskReplyBytes;
    // Every write layout except the mask write is answered by a 6-byte echo.
    default: return kEchoReplyBytes;
  }
}

bool replyAnswersRequest(const FunctionRule& rule, size_t valueBytes, const ModbusRequest& request,
                         const uint8_t* dataArea, const uint8_t* replyAdu) {
  const size_t replyLength = replyAduLength(rule, valueBytes, request);
  switch (rule.layout) {
    case Layout::ReadBits:
    case Layout::ReadRegisters:
    case Layout::ReadItems:
      // Compares the one-byte count field with the expected data length, so 10 registers of 2
      // bytes must carry 20.
      return replyAdu[2] == static_cast<uint8_t>(replyLength - kReplyDataOffset);
    default: {
      // The echo is the request's own first bytes: address, then value, count or masks.
      uint8_t requestAdu[kMaxAduBytes];
      // The rebuilt request supplies the expected echo; the comparison starts after slave and
      // function and covers 4 bytes for an echo, 6 for a mask write.
      buildRequestAdu(rule, valueBytes, request, dataArea, requestAdu);
      return std::memcmp(requestAdu + 2, replyAdu + 2, replyLength - 2) == 0;
    }
  }
}

void unpackReplyAdu(const FunctionRule& rule, size_t valueBytes, const ModbusRequest& request,
                    const uint8_t* adu, uint8_t* dataArea) {
  const uint8_t* data = adu + kReplyDataOffset;
  switch (rule.layout) {
    case Layout::ReadBits:
      for (size_t k = 0; k < request.count; ++k) {
        // Each slot gets 0 or 1 from bit k mod 8 of byte k / 8, the inverse of packCoils.
        storeArea16(dataArea, k, static_cast<uint16_t>((data[k / 8] >> (k % 8)) & 1U));
      }
      return;
    case Layout::ReadRegisters:
      for (size_t i = 0; i < request.count; ++i) {
        const uint32_t value = getBigEndian(data + valueBytes * i, valueBytes);
        if (valueBytes == 4) {
          storeArea32(dataArea, i, value);
        } else {
          storeArea16(dataArea, i, static_cast<uint16_t>(value));
        }
      }
      return;
    case Layout::ReadItems:  // each 4-byte item as two 16-bit values
      // Item i fills slots 2i and 2i+1, its high half first, so a request for 3 items uses 6
      // slots.
      for (size_t i = 0; i < 2U * request.count; ++i) {
        storeArea16(dataArea, i, static_cast<uint16_t>(getBigEndian(data + 2 * i, 2)));
      }
      return;
    default:  // write replies carry no values
      return;
  }
}

}  // namespace brennix::codec::detail
