#include "tool/cli/csv_writer.h"

#include <QByteArray>

QString CsvField(const QString& text) {
  const bool needsQuotes = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                           text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
  if (!needsQuotes) return text;
  QString quoted = text;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvRow(const QStringList& fields) {
  QStringList quoted;
  for (const QString& field : fields) quoted << CsvField(field);
  return quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
}

bool CsvWriter::writeRow(const QStringList& fields) {
  const QByteArray bytes = CsvRow(fields).toUtf8();
  const size_t written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out_);
  return written == static_cast<size_t>(bytes.size()) && std::fflush(out_) == 0;
}
