/*
 * Turns each field into a std::string, lets configdb::CsvLine quote and join them, then writes the
 * line and flushes it.
 */
#include "tool/cli/csv_writer.h"

#include "tool/config_builder/csv.h"

bool CsvWriter::writeRow(const QStringList& fields) {
  configdb::CsvRecord record;
  for (const QString& field : fields) record.push_back(field.toStdString());
  const std::string line = configdb::CsvLine(record);
  const size_t written = std::fwrite(line.data(), 1, line.size(), out_);
  // False on a short write or on a failed flush.
  return written == line.size() && std::fflush(out_) == 0;
}
