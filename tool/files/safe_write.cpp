/*
 * Turns platform::replaceFile's result into a message: an empty error text means success, anything
 * else is shown with the path and decoded in the local 8-bit encoding.
 */
#include "tool/files/safe_write.h"

#include <QFile>

#include "platform/file_replace.h"

QString WriteFileReplacing(const QString& path, const QByteArray& bytes) {
  const std::string error = platform::replaceFile(QFile::encodeName(path).toStdString(),
                                                  std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (error.empty()) return {};
  return QStringLiteral("Error: cannot write %1: %2").arg(path, QString::fromLocal8Bit(error.c_str()));
}
