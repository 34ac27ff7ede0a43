// A compiled help file (CHM) read into memory: its pages, pictures and table of contents.
// The file is unpacked with chmlib in a child process, so that a damaged file (which can make
// the library read out of bounds) ends in an error, never in a crash or a hang of the tool.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

class ChmArchive {
 public:
  enum class LoadError { None, Missing, Damaged };

  // Largest single entry and largest sum of entries taken from a file.
  static constexpr qint64 kMaxEntryBytes = 16 * 1024 * 1024;
  static constexpr qint64 kMaxTotalBytes = 64 * 1024 * 1024;

  // Reads the file at `path`. Null with `error` Missing when there is no such file, Damaged when
  // it cannot be read as a help file (not one, truncated, corrupt, too large, or unreadable).
  static std::shared_ptr<const ChmArchive> Load(const QString& path, LoadError& error);

  const QString& filePath() const { return filePath_; }
  // An entry by its path inside the file. Backslashes count as slashes, a leading slash is
  // optional and letter case does not matter ("html\Parameters.htm" finds
  // "/html/Parameters.htm").
  std::optional<QByteArray> entry(const QString& path) const;
  bool contains(const QString& path) const { return entry(path).has_value(); }
  // Path of the table of contents (the first entry ending in ".hhc"); empty when there is none.
  QString contentsPath() const;
  int entryCount() const { return static_cast<int>(entries_.size()); }

  // The key an entry is stored under: "/html/parameters.htm" for any spelling of that path.
  static QString NormalPath(const QString& path);

 private:
  QString filePath_;
  QHash<QString, QByteArray> entries_;  // by NormalPath
  QString contentsPath_;
};
