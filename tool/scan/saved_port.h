// Makes the port of a governor found by a scan the remembered one, as the Port menu and torvex's
// File > Setup would: "CommPort.txt" names it, and its record in "torvex1.cfg" gets the line
// settings found (8 data bits, no flow control; the record's time-out and RTS delays are kept).
// The Port menu knows COM1..COM4 only: a device that is none of them gets a COMn entry in the
// COM-port folder at the lowest of COM1..COM4 that has no entry yet.
#pragma once

#include <QString>
#include <QStringList>

#include "tool/scan/governor_scan.h"

struct SavedPort {
  int comNumber = 0;  // the port remembered; 0 when nothing was saved
  QStringList notes;  // what was done besides, for the technician
  QString error;      // empty on success
};

// `commPortDir`: the folder of "CommPort.txt" (empty: the current folder); `settingsPath`: the
// server's settings file.
SavedPort SaveFoundPort(const FoundGovernor& found, const QString& commPortDir, const QString& settingsPath);
