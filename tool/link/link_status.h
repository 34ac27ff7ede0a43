// The link result of a transaction as the status bar names it, and the text of the
// communications-error help box that repeated link errors bring up.
#pragma once

#include <QString>
#include <cstdint>

class Ostrel;

struct LinkStatus {
  bool shown = false;      // false: the code changes nothing on the screen
  QString text;
  bool linkError = false;  // counts towards the help box
};

// The status text of a result code (the control's 16-bit code, read as signed). A lost port is
// named by the link's `port` (none when 0); 305 says why the port did not open when the server
// told (`openFailure`, e.g. "permission denied (join the dialout group)").
LinkStatus LinkStatusFor(int16_t code, int16_t port = 0, const QString& openFailure = {});

// The result of the control's last transaction: its ErrorCode when that is set (above 0 as an
// unsigned value), else its ResultCode.
int16_t LinkResultCode(const Ostrel& link);

// True for the codes of a slave's exception answer (1 to 254).
bool IsSlaveException(int16_t code);

// The help text (lines joined by CR LF; the heading line is emphasised).
QString CommErrorHelpText();
