/*
 * Resolves where shipped files are read from and where the tool's own files go. The choice between
 * the build-tree layout and the installed one rests only on whether the data folder exists beside
 * the program's folder.
 */
#include "tool/model/program_folders.h"

#include <QDir>
#include <QFileInfo>

bool IsInstalledProgramFolder(const QString& appDir) {
  return QFileInfo(QDir(appDir).filePath(QString::fromLatin1(kInstalledDataFolder))).isDir();
}

QString ShippedFilePath(const QString& appDir, const QString& name) {
  const QString beside = QDir(appDir).filePath(name);
  // A file beside the program is used even in an installed tool.
  if (QFileInfo::exists(beside) || !IsInstalledProgramFolder(appDir)) return beside;
  return QDir::cleanPath(QDir(appDir).filePath(QString::fromLatin1(kInstalledDataFolder) +
                                               QLatin1Char('/') + name));
}

QString OwnFilesFolder(const QString& appDir) {
  const QFileInfo folder(appDir);
  if (folder.isDir() && folder.isWritable() && !IsInstalledProgramFolder(appDir)) return appDir;
  return QDir::currentPath();
}
