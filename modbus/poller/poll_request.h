// What one run of brennix-poll asks for, and how it is turned into a library request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brennix/brennix.h"

namespace poller {

struct PollRequest {
  int port = 0;          // COM1..COM9, or 0 for Modbus TCP
  std::string tcpHost;   // Modbus TCP: host name or IPv4 address
  uint16_t tcpPort = 502;
  uint16_t framing = MB_FRAMING_RTU;
  uint8_t slave = 1;
  int32_t timeoutMs = 1000;
  SerialSettings settings{9600, 0, 0, 8, 0, 0, 0, 0, 0, {0, 0}};
  bool write = false;
  ModbusRequest request{};
  std::vector<int64_t> values;  // values to write (16- or 32-bit)
  uint32_t firstLabel = 0;      // number printed beside the first value
  int labelDigits = 0;          // zero-padding of the labels (5 for register numbers)
  bool showFrames = false;
  bool verbose = false;  // the connection, the request and a dump of every frame
};

// Function code and start register the server derives from a five-digit register number:
// reads below 10000 are coils (1), up to 19999 discrete inputs (2), up to 39999 input registers
// (4), from 40000 holding registers (3); writes below 10000 are coils (5 or 15), above 40000
// holding registers (6 or 16), and anything between gets function 0, which the library refuses.
// startRegister is the number itself below 10000, else the number modulo 10000.
ModbusRequest requestForRegister(uint32_t registerNumber, bool write, uint16_t count);

// True when the values of this request are 32-bit on the wire (Daniels long registers:
// functions 3, 4 and 16 from register 5001 on).
bool usesLongRegisters(uint16_t framing, const ModbusRequest& request);

// Number of 16-bit words that MODBUSResponse should copy for a read, and the number of values
// they hold; both within the library's 256-byte data area.
struct ReadLayout {
  uint16_t words;
  uint16_t values;
  bool longValues;
};
ReadLayout readLayout(uint16_t framing, const ModbusRequest& request);

// The values packed the way WriteMODBUS copies them: 2 bytes each for ASCII and RTU, 4 bytes
// each for the Daniels framings (16-bit values then sit in the first 2 x count bytes).
std::vector<uint8_t> packWriteValues(uint16_t framing, const ModbusRequest& request,
                                     const std::vector<int64_t>& values);

bool isWriteFunction(uint8_t function);

}  // namespace poller
