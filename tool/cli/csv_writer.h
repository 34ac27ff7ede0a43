// Rows of comma-separated values: a field with a comma, a quote or a line end is quoted, its
// quotes doubled; every row ends with a line feed and goes out at once (a reader may follow it).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

QString CsvField(const QString& text);
QString CsvRow(const QStringList& fields);

class CsvWriter {
 public:
  // Writes to `out` (not owned, not closed).
  explicit CsvWriter(std::FILE* out) : out_(out) {}
  // False when the row could not be written whole.
  bool writeRow(const QStringList& fields);

 private:
  std::FILE* out_;
};
