/*
 * Keeps the remembered COM port in one small text file. Reading goes through
 * platform::readRegularFile with a 4096-byte cap and takes the first field as a whole number.
 * Writing replaces the file with the port followed by CR LF.
 */
#include "tool/link/comm_port_file.h"

#include <QDir>
#include <QFile>

#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "tool/values/number_format.h"

namespace {

constexpr int16_t kDefaultPort = 1;
constexpr int16_t kLastPort = 4;
// The file holds one short line; a larger file is not one of ours.
constexpr size_t kReadLimit = 4096;

// The first field of free-format text: a quoted string, or everything up to a comma, blank or
// line end.
QString FirstField(const QString& text) {
  const QString rest = text.trimmed();
  if (rest.startsWith(QLatin1Char('"'))) {
    const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
    // A quote with no closing quote takes the rest of the text, so `"2` gives "2".
    return rest.mid(1, close < 0 ? -1 : close - 1).trimmed();
  }
  qsizetype end = 0;
  while (end < rest.size() && rest[end] != QLatin1Char(',') && !rest[end].isSpace()) ++end;
  return rest.left(end);
}

}  // namespace

QString CommPortFilePath(const QString& folder) {
  const QString name = QString::fromLatin1(kCommPortFileName);
  return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

int16_t ReadCommPortFile(const QString& folder, QString* problem) {
  const QString path = CommPortFilePath(folder);
  const platform::FileRead file = platform::readRegularFile(QFile::encodeName(path).toStdString(), kReadLimit);
  if (!file.ok()) {
    // A missing file silently gives port 1. Any other failure also gives 1, but reports the path
    // and the reason when `problem` is given.
    if (problem != nullptr && !file.missing) {
      *problem = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(file.problem.c_str()));
    }
    return kDefaultPort;
  }
  const QString field = FirstField(QString::fromLatin1(QByteArray::fromStdString(file.bytes)));
  // A non-number or a number outside 1..4 falls back to 1; for example "5" gives 1.
  return static_cast<int16_t>(WholeNumberIn(field, 1, kLastPort).value_or(kDefaultPort));
}

bool WriteCommPortFile(const QString& folder, int16_t port, QString& error) {
  const std::string line = std::to_string(port) + "\r\n";
  const std::string failure = platform::replaceFile(QFile::encodeName(CommPortFilePath(folder)).toStdString(), line);
  // `error` is always overwritten, so it is empty after a success. An empty failure text is what
  // counts as success.
  error = QString::fromLocal8Bit(failure.c_str());
  return failure.empty();
}
