// Where the suite keeps its per-user rendezvous points on this machine.
#pragma once

#include <string>

namespace platform {

// Folder (mode 0700, created on demand) that holds the shared memory regions, named locks and
// message endpoints of one user. $KELMORA_RUNTIME_DIR overrides it; otherwise
// $XDG_RUNTIME_DIR/kelmora, or /dev/shm/kelmora-<uid>. Tests point it at a private folder so that
// several suites can run side by side.
std::string runtimeDir();

// Creates `path` (and its parents) with mode 0700 when missing. False when it cannot.
bool ensurePrivateDir(const std::string& path);

// Folder whose entries "COM1" .. "COM9" (symlinks or device nodes) name the serial devices.
// $KELMORA_COM_DIR overrides it; otherwise $XDG_CONFIG_HOME/kelmora/ports (~/.config/...).
std::string comPortDir();

// Device path of "COM<n>" (n = 1..9): <comPortDir>/COM<n> when that entry exists, else
// /dev/ttyS<n-1>. Empty for n outside 1..9.
std::string resolveComPort(int n);

}  // namespace platform
