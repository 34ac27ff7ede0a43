// Why a device path cannot serve as a serial port, in words a technician can act on: busy (and
// which process holds it, where this user may see that), permission denied (with the dialout
// hint), no such device, or not a serial device at all.
#pragma once

#include <string>

namespace platform {

// The reason for `error` (an errno) met while opening `devicePath` as a serial port. ENOTTY is
// what the terminal calls give a device that is no terminal; EWOULDBLOCK (a lock held
// elsewhere) and EBUSY mean busy. A path that is a link is shown with its target.
std::string describeOpenFailure(const std::string& devicePath, int error);

// "name, process pid" of a process (this one included) that holds `devicePath` open, found
// through /proc/<pid>/fd; empty when none can be seen.
std::string portHolder(const std::string& devicePath);

}  // namespace platform
