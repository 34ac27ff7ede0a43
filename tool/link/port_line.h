// The line settings the tool gives Serial1 for a COM port: the port's record in the server's
// settings file "torvex1.cfg" (as File > Setup of torvex or a port found by Find Governor left
// them) when the file is named and valid, else 9600 baud, no parity, one stop bit, RTU and
// 1000 ms; always 8 data bits and no flow control.
#pragma once

#include <QString>
#include <cstdint>

class Serial;

// Serial1's codes (those of the open-channel message).
struct PortLine {
  int16_t baudCode = 5;      // 9600
  int16_t parityCode = 2;    // none
  int16_t stopBitsCode = 0;  // one
  int16_t protocolCode = 2;  // RTU
  int16_t timeoutMs = 1000;
};

// The settings of `port` (1..9) from the settings file at `settingsPath`; the fixed ones when
// the path is empty, the file missing or invalid, or the record's rate has no code.
PortLine PortLineFor(const QString& settingsPath, int16_t port);

// The settings file beside the server program in `programFolder` (or where $TORVEX_CONFIG_DIR
// puts it), as torvex itself finds it.
QString ServerSettingsPath(const QString& programFolder);

// Gives `serial` the settings of `line` for `port` (8 data bits, no flow control, no RTS delays)
// and opens the channel with them.
void OpenSerialPort(Serial& serial, const PortLine& line, int16_t port);
