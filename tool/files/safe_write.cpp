#include "tool/files/safe_write.h"

#include <QSaveFile>

namespace {

QString CannotWrite(const QString& path, const QString& reason) {
  return QStringLiteral("Error: cannot write %1: %2").arg(path, reason);
}

}  // namespace

QString WriteFileReplacing(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  // Never fall back to writing the target in place.
  file.setDirectWriteFallback(false);
  // Unbuffered, so that a short write (disk full) is seen here rather than lost in a flush.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    return CannotWrite(path, file.errorString());
  }
  for (qint64 written = 0; written < bytes.size();) {
    const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
    if (n <= 0) {
      const QString reason = file.errorString();
      file.cancelWriting();
      return CannotWrite(path, reason);
    }
    written += n;
  }
  if (!file.commit()) return CannotWrite(path, file.errorString());
  return {};
}
