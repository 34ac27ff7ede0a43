// The speed log: numbered CSV files of filtered speed samples, one per line. A file name always
// ends in two digits and a four-character extension ("MPU_DATA00.csv"); its successors count up
// in the two digits.
#pragma once

#include <QChar>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// Limits of the log, and where it learns the free space of a folder. Tests shrink the counts and
// replace the free-space source.
struct SpeedLogLimits {
  int32_t samplesPerFile = 60000;
  int32_t samplesCap = 1000000;  // no block is written once this many samples are logged
  uint64_t minimumFreeKiB = 100;  // free space must be above this for a block to be written
  // Free bytes of the file system that holds `folder`; empty when it cannot be told.
  std::function<std::optional<uint64_t>(const QString& folder)> freeBytes;
};

// Free bytes available to this user on the file system of `folder` (statvfs); empty when the
// folder cannot be examined.
std::optional<uint64_t> FreeBytesOnDisk(const QString& folder);

// `name` without its last 6 characters (the two digits and the extension), then `index` as at
// least two digits and ".csv".
QString NumberedLogFileName(const QString& name, int index);

// The first file of the series for a name chosen by the user: the name without its extension
// (the last 4 characters, when they begin with '.'), then "00.csv".
QString FirstLogFileOfChoice(const QString& chosen);

struct LogWriteResult {
  bool ok = true;
  QString error;  // the system's reason when !ok
};

// Writes `samples`, one line each (the number's text, CR LF), to `path`: as a new file when
// `newFile`, else appended. The block goes in whole or not at all: when a write fails the file is
// cut back to the length it had before the block, so that it only ever holds whole lines.
LogWriteResult WriteLogBlock(const QString& path, bool newFile, std::span<const double> samples,
                             QChar decimalPoint);
