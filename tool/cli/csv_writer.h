// Rows of comma-separated values, quoted as the configuration data's CSV is: every row ends with a
// line feed and goes out at once (a reader may follow it).
#pragma once

#include <QStringList>
#include <cstdio>

class CsvWriter {
 public:
  // Writes to `out` (not owned, not closed).
  explicit CsvWriter(std::FILE* out) : out_(out) {}
  // False when the row could not be written whole.
  bool writeRow(const QStringList& fields);

 private:
  std::FILE* out_;
};
