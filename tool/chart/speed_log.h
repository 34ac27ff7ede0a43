// The speed log: numbered CSV files of filtered speed samples, one per line. A file name always
// ends in two digits and a four-character extension ("MPU_DATA00.CSV"); its successors count up
// in the two digits and keep the extension as it is spelt ("MPU_DATA01.CSV"). A log that holds
// data is never cut: a new series starts at the next free number, and blocks are only appended.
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

// Highest file number of a series.
inline constexpr int kLastLogFileIndex = 99;

// `name` without its last 6 characters (the two digits and the extension), then `index` as two
// digits and the name's own extension (its last 4 characters).
QString NumberedLogFileName(const QString& name, int index);

// The lowest number from `from` to 99 whose file in the series of `name` is free: nothing of that
// name, or an empty regular file. When none is, 99 (its file is then appended to).
int NextFreeLogIndex(const QString& name, int from);

// The first file of the series for a name chosen by the user: the name without its extension
// (the last 4 characters, when they begin with '.'), then "00" and the extension: the chosen one
// when it is ".csv" in any spelling, else ".csv".
QString FirstLogFileOfChoice(const QString& chosen);

struct LogWriteResult {
  bool ok = true;
  QString error;  // the system's reason when !ok
};

// Appends `samples`, one line each (the number's text, CR LF), to `path`, creating it when it is
// not there. Only a regular file is written: a symbolic link, a device or a pipe under the name
// is refused and left alone. The block goes in whole or not at all: when a write fails the file
// is cut back to the length it had before the block, so that it only ever holds whole lines.
LogWriteResult WriteLogBlock(const QString& path, std::span<const double> samples, QChar decimalPoint);
