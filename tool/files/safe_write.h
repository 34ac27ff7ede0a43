// Replacing a file without ever losing the one that was there.
#pragma once

#include <QByteArray>
#include <QString>

// Writes `bytes` to a temporary file beside `path` and renames it over `path` once everything is
// on disk. On any failure (folder not writable, disk full, ...) the temporary file is removed,
// the previous file at `path` is left as it was, and the result is the message to show; empty
// on success.
QString WriteFileReplacing(const QString& path, const QByteArray& bytes);
