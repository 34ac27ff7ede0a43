// The conversation log of a connection: sent bytes as their value, received bytes as value+256.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/shared_table.h"

namespace brennix {

inline constexpr uint16_t kReceivedMark = 256;

// Ring position 0..1023 of a stored position (kept in range even if the table was damaged).
inline uint32_t ringIndex(int32_t position) {
  return static_cast<uint32_t>(position) % MB_DEBUG_RING_ENTRIES;
}

// Appends `length` bytes, each stored as its value plus `mark`, wrapping from 1023 to 0.
inline void appendToLog(ConnectionRecord& record, const uint8_t* bytes, size_t length,
                        uint16_t mark) {
  uint32_t position = ringIndex(record.debugPos.load(std::memory_order_relaxed));
  for (size_t i = 0; i < length; ++i) {
    record.debugRing[position].store(static_cast<uint16_t>(bytes[i] + mark),
                                     std::memory_order_relaxed);
    position = (position + 1) % MB_DEBUG_RING_ENTRIES;
  }
  record.debugPos.store(static_cast<int32_t>(position), std::memory_order_relaxed);
}

}  // namespace brennix
