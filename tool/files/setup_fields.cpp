/*
 * Reads a setup data file into fields. ReadSetupFields reads at most kMaxSetupFileBytes through
 * the platform layer. It refuses content that is too large or not text with the "not a setup data
 * file" message, and other read failures with the system's description. SplitSetupFields then cuts
 * the bytes into fields, using the helpers that find commas and line ends.
 */
#include "tool/files/setup_fields.h"

#include <QFile>

#include "platform/file_read.h"
#include "tool/files/file_messages.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Steps over the comma or the line end (CR LF, CR or LF) at `pos`, if there is one.
qsizetype SkipDelimiter(const QByteArray& bytes, qsizetype pos) {
  if (pos >= bytes.size()) return pos;
  if (bytes[pos] == ',' || bytes[pos] == '\n') return pos + 1;
  if (bytes[pos] == '\r') {
    // CR LF is stepped over as one line end, so a line ended by both does not give an extra empty
    // field.
    return (pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ? pos + 2 : pos + 1;
  }
  return pos;
}

qsizetype DelimiterFrom(const QByteArray& bytes, qsizetype pos) {
  while (pos < bytes.size() && bytes[pos] != ',' && !IsLineEnd(bytes[pos])) ++pos;
  return pos;
}

qsizetype LineEndFrom(const QByteArray& bytes, qsizetype pos) {
  while (pos < bytes.size() && !IsLineEnd(bytes[pos])) ++pos;
  return pos;
}

QString CannotRead(const QString& path, const std::string& problem) {
  return QStringLiteral("Error: cannot read %1: %2").arg(path, QString::fromLocal8Bit(problem.c_str()));
}

}  // namespace

bool LooksLikeSetupText(const QByteArray& bytes) {
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes 0x80 and above pass, and SplitSetupFields reads them as Latin-1 characters.
    if (u < 0x20 && c != '\t' && !IsLineEnd(c)) return false;
    if (u == 0x7F) return false;
  }
  return true;
}

QStringList SplitSetupFields(const QByteArray& bytes) {
  QStringList fields;
  qsizetype pos = 0;
  while (pos < bytes.size()) {
    while (pos < bytes.size() && IsBlank(bytes[pos])) ++pos;
    QByteArray field;
    if (pos < bytes.size() && bytes[pos] == '"') {
      // A quoted field ends at the closing quote; anything after it up to the delimiter is
      // dropped. An unclosed quote runs to the end of the line.
      const qsizetype lineEnd = LineEndFrom(bytes, pos + 1);
      // For `  "A,B" x, 12 \r\n` the quoted field gives "A,B", keeping its comma and dropping "
      // x". The next field gives "12", with blanks removed on both sides.
      qsizetype close = bytes.indexOf('"', pos + 1);
      // A quote found past the line end belongs to a later line, so the field closes at the line
      // end instead.
      if (close < 0 || close > lineEnd) close = lineEnd;
      field = bytes.mid(pos + 1, close - pos - 1);
      pos = DelimiterFrom(bytes, close);
    } else {
      const qsizetype end = DelimiterFrom(bytes, pos);
      field = bytes.mid(pos, end - pos);
      while (!field.isEmpty() && IsBlank(field.back())) field.chop(1);
      pos = end;
    }
    // Each pass steps over at most one delimiter, so consecutive line ends each give an empty
    // field. Empty fields at the end are removed after the loop.
    pos = SkipDelimiter(bytes, pos);
    fields.push_back(QString::fromLatin1(field));
  }
  while (!fields.isEmpty() && fields.back().isEmpty()) fields.removeLast();
  return fields;
}

SetupFileRead ReadSetupFields(const QString& path) {
  const platform::FileRead file =
      platform::readRegularFile(QFile::encodeName(path).toStdString(),
                                static_cast<size_t>(kMaxSetupFileBytes));
  // Size is tested before the other read results, so an oversized file is reported as not setup
  // data rather than as a read error.
  if (file.tooLarge) return {{}, QString::fromLatin1(kNotSetupDataFile)};
  if (!file.ok()) return {{}, CannotRead(path, file.problem)};
  const QByteArray bytes = QByteArray::fromStdString(file.bytes);
  if (!LooksLikeSetupText(bytes)) return {{}, QString::fromLatin1(kNotSetupDataFile)};
  return {SplitSetupFields(bytes), {}};
}
