// Issuing one transaction on Ostrel1 and queueing requests for the scheduler.
#pragma once

#include <cstdint>

class LinkClient;

// The request codes of the governor exchange (the RequestCode of a ring entry).
enum RequestCode : int16_t {
  kWriteParameter = 1,
  kReadSingleValue = 2,
  kReadParameterValues = 3,
  kReadStatusValues = 4,
  kReadChartBlock = 5,
  kReadIdentification = 6,
  kReadLegacyIdentification = 7,
  kReadHardwareIdentification = 8,
  kReadDefaults = 9,
  kReadMinimums = 10,
  kReadMaximums = 11,
  kWriteFunctionCode = 12,
  kReadFunctionCode = 13,
};

inline constexpr const char* kTransmitBufferFull = "Transmit Buffer Full, Try Again";

// Appends {paramIndex, requestCode} to the ring. A full ring stores nothing and shows
// "Transmit Buffer Full, Try Again"; the return value tells whether the entry was stored.
bool QueueTransmit(LinkClient& client, int16_t paramIndex, int32_t requestCode);

// Starts a read of `count` registers from `pointAddress` (5-digit numbering). Does nothing while
// the control is busy (or missing). `clearResultCode` false skips ResultCode := 0 (the reads of
// codes 4, 5 and 8). True when the read was started.
bool StartRead(LinkClient& client, int32_t pointAddress, int16_t count, bool clearResultCode = true);

// Starts a one-register write of `value` at `pointAddress`. Does nothing while the control is
// busy (or missing). True when the write was started.
bool StartWrite(LinkClient& client, int32_t pointAddress, int16_t value);
