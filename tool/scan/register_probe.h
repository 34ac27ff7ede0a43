// One read of holding registers over a serial port the scan has opened and set up: the request
// framed in RTU or ASCII, the reply awaited for the probe's time-out and checked as the library
// checks it. An exception reply is taken as soon as it is whole.
#pragma once

#include <cstdint>

#include "platform/serial_port.h"
#include "tool/scan/scan_lines.h"

// Reads `count` (at most 8) registers from five-digit register `first` of `slave` into `values`.
// Returns 0, the slave's exception code (1..255), or the library's code for no, a broken or a
// foreign reply (263, 265, 267).
int ReadRegisters(platform::SerialPort& port, ScanFraming framing, int slave, int32_t first, uint16_t count,
                  int timeoutMs, int16_t* values);
