// Where the tool finds the files shipped with it and where it writes files of its own. In a build
// tree (or an unpacked copy) everything lies beside the program; an installed tool has its
// programs in <prefix>/bin and its data in <prefix>/share/kelmora.
#pragma once

#include <QString>

// The installed data folder, relative to the programs' folder.
inline constexpr const char* kInstalledDataFolder = "../share/kelmora";

// True when the installed data folder lies beside the programs' folder.
bool IsInstalledProgramFolder(const QString& appDir);

// The shipped file `name` (configuration database, help file): beside the program when it is
// there; else, for an installed tool, in its data folder (whether or not it is there, so that a
// message names the place where it belongs); else beside the program.
QString ShippedFilePath(const QString& appDir, const QString& name);

// The folder of the files the tool writes by itself (the speed logs): the program's folder when it
// is writable and not an installed programs' folder; else the current folder.
QString OwnFilesFolder(const QString& appDir);
