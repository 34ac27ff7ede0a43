// Where the suite keeps its per-user rendezvous points on this machine.
#pragma once

#include <string>

namespace platform {

// Folder (mode 0700, created on demand, refused unless a real folder of this user) that holds the shared memory regions, named locks and
// message endpoints of one user. $KELMORA_RUNTIME_DIR overrides it; otherwise
// $XDG_RUNTIME_DIR/kelmora, or /dev/shm/kelmora-<uid>. Tests point it at a private folder so that
// several suites can run side by side.
std::string runtimeDir();

// Why the runtime folder cannot be used ("cannot use the runtime folder: /dev/shm/kelmora-1000
// belongs to user 1001, ..."), creating it when missing; empty when it can. The shared memory,
// locks and message windows fail without it; programs tell the user this text.
std::string runtimeDirProblem();

// Folder whose entries "COM1" .. "COM9" (symlinks or device nodes) name the serial devices.
// $KELMORA_COM_DIR overrides it; otherwise $XDG_CONFIG_HOME/kelmora/ports (~/.config/...).
std::string comPortDir();

// Device path of "COM<n>" (n = 1..9): <comPortDir>/COM<n> when that entry exists, else
// /dev/ttyS<n-1>. Empty for n outside 1..9.
std::string resolveComPort(int n);

}  // namespace platform
