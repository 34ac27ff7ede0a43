// Whether a governor answers at one slave address on a port set up for one line setting: the
// identification reads of Read All (the legacy signature at 40021, the identification at 40901
// and, from software 20 on, the hardware block at 40906) made directly on the line.
#pragma once

#include <QString>
#include <optional>

#include "platform/serial_port.h"
#include "tool/scan/scan_lines.h"

struct ScanIdentity {
  QString model;
  QString hardware;
  QString software;
  QString key;  // the nine-digit governor key
};

struct ProbeOutcome {
  bool answered = false;  // some Modbus slave answered at this address
  std::optional<ScanIdentity> governor;
  int result = 0;  // the failing read's result code when no governor identified
};

ProbeOutcome ProbeGovernor(platform::SerialPort& port, ScanFraming framing, int slave, int timeoutMs);
