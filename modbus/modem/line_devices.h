// The line devices: data modems on serial devices, listed in the modem list file. The file is
// BRENNIX_MODEMS when set, else "modems.conf" in the COM-port folder. One device a line:
//   <name> = <device path>
// Blank lines and lines starting with '#' are skipped, and so are lines without '=' or without a
// path; a relative path is taken from the file's folder. No file, no devices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brennix {

struct LineDevice {
  std::string name;  // as listed; may be empty
  std::string path;
};

inline constexpr size_t kMaxLineDevices = 64;

// Parses the list text of a file in `folder` (for relative paths); at most kMaxLineDevices.
std::vector<LineDevice> parseLineDevices(const std::string& text, const std::string& folder);

// Reads the list again and returns the number of devices.
size_t refreshLineDevices();

// Device `index` of the list as last read (it is read on first use).
std::optional<LineDevice> lineDevice(int32_t index);

}  // namespace brennix
