#include "tool/link/comm_port_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "tool/ui/number_format.h"

namespace {

constexpr int16_t kDefaultPort = 1;
constexpr int16_t kLastPort = 4;
// The file holds one short line; anything past this is not looked at.
constexpr qint64 kReadLimit = 256;

// The first field of free-format text: a quoted string, or everything up to a comma, blank or
// line end.
QString FirstField(const QString& text) {
  const QString rest = text.trimmed();
  if (rest.startsWith(QLatin1Char('"'))) {
    const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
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

int16_t ReadCommPortFile(const QString& folder) {
  QFile file(CommPortFilePath(folder));
  if (!file.open(QIODevice::ReadOnly)) return kDefaultPort;
  const QString field = FirstField(QString::fromLatin1(file.read(kReadLimit)));
  return static_cast<int16_t>(WholeNumberIn(field, 1, kLastPort).value_or(kDefaultPort));
}

bool WriteCommPortFile(const QString& folder, int16_t port, QString& error) {
  QSaveFile file(CommPortFilePath(folder));
  const QByteArray line = QByteArray::number(port) + "\r\n";
  if (!file.open(QIODevice::WriteOnly) || file.write(line) != line.size() || !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}
