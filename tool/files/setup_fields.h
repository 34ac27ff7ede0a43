// The fields of a setup data file as the tool reads them: a field ends at a line end or at a
// comma, leading blanks are skipped, and a field wholly in double quotes is taken without them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A setup data file is a few dozen short lines; anything far larger is not one.
inline constexpr qint64 kMaxSetupFileBytes = 64 * 1024;

// True when the bytes can be a setup data file's text: no NUL and no control characters other
// than tab, carriage return and line feed.
bool LooksLikeSetupText(const QByteArray& bytes);

// The fields of the text, in order (single-byte characters). A line end closes the field before
// it, so an empty line gives an empty field; the last line needs no line end. Blank lines at the
// end of the text give no fields.
QStringList SplitSetupFields(const QByteArray& bytes);

struct SetupFileRead {
  QStringList fields;
  QString error;  // empty when the fields were read
};

// Reads the file at `path` and splits it into fields. Errors: the file cannot be opened or read
// (the system's description), it is too large or it is not text (not a setup data file).
SetupFileRead ReadSetupFields(const QString& path);
