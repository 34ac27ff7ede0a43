// The serial ports a scan tries: every COM1..COM9 entry of the COM-port folder, then every
// adapter present in the device folder (serial/by-id/*, ttyUSB*, ttyACM*, ttyS*), each device
// once however many names it has. Whether a port opens is found out when it is tried.
#pragma once

#include <string>
#include <vector>

struct ScanPort {
  int comNumber = 0;   // n of the COMn that names the device; 0 when none does
  std::string device;  // the path tried: the COM entry, else the by-id name, else the device
  std::string realPath;

  // "COM3 (/dev/ttyUSB0)", or the device path alone.
  std::string label() const;
};

// The device folder searched for adapters: $KELMORA_DEV_DIR, else /dev.
std::string ScanDeviceDir();

// The ports in scan order: COM1..COM9 entries, then the adapters in the device folder (by-id
// names first, then ttyUSB, ttyACM and ttyS in natural order). A COMn without an entry of its
// own (it means /dev/ttyS<n-1>) is found among the ttyS devices and named after it.
std::vector<ScanPort> FindScanPorts(const std::string& deviceDir);

// One port by name: "COMn" (its entry, or /dev/ttyS<n-1>) or a device path. Empty `device`
// when the name is neither.
ScanPort NamedScanPort(const std::string& name);
