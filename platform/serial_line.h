// Translation of line settings into termios attributes (internal to the platform library; kept
// apart so it can be checked without a real serial device, as a pseudo-terminal keeps only
// part of the attributes).
#pragma once

#include "platform/serial_port.h"

#include <termios.h>

namespace platform {

// Makes `attributes` raw and applies the settings to it. False, leaving `attributes` untouched,
// for a rate without a termios code (14400, 56000, 128000, 256000 among them), data bits
// outside 5..8, parity above 4 or stop bits above 2.
bool applyLineSettings(const LineSettings& settings, termios& attributes);

}  // namespace platform
