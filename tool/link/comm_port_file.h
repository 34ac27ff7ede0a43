// "CommPort.txt": the remembered COM port (1..4), one line of decimal text ended by CR LF.
#pragma once

#include <QString>
#include <cstdint>

inline constexpr const char* kCommPortFileName = "CommPort.txt";

// Path of the file in `folder` (empty folder: the bare name, i.e. the current directory).
QString CommPortFilePath(const QString& folder);

// The port the file holds. Missing, unreadable, empty or non-numeric first field, or a number
// outside 1..4: 1. A file that is there but cannot be used (a named pipe, a folder, a device, far
// too large, unreadable) is never waited on; `problem`, when given, then receives why
// ("CommPort.txt: it is a named pipe, not a regular file"). A missing file is no problem.
int16_t ReadCommPortFile(const QString& folder, QString* problem = nullptr);

// Creates or replaces the file with the port line. On failure returns false and puts the
// reason into `error`.
bool WriteCommPortFile(const QString& folder, int16_t port, QString& error);
