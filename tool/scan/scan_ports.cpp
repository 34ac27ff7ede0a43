/*
 * Lists the serial ports to try: the COM entries first, then each glob pattern in the device
 * folder, sorted in natural order. Every candidate is resolved to its canonical path, and a set
 * drops a device already added under another name, so the first name found wins. ComNames maps
 * canonical paths to COM numbers, so a device found by glob still carries its COM number. A ttyS
 * device is kept only when UartPresent finds a UART behind it. NamedScanPort resolves one name by
 * the same rules.
 */
#include "tool/scan/scan_ports.h"

#include <fcntl.h>
#include <glob.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "platform/runtime.h"

namespace {

constexpr int kFirstCom = 1;
constexpr int kLastCom = 9;

namespace fs = std::filesystem;

// A path that cannot be resolved, such as a missing device or a dangling link, gives an empty
// string, which callers treat as absent.
std::string RealPath(const std::string& path) {
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  return error ? std::string() : real.string();
}

std::vector<std::string> Glob(const std::string& pattern) {
  glob_t found{};
  std::vector<std::string> paths;
  // A pattern that matches nothing leaves the list empty; globfree runs in either case.
  if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) paths.emplace_back(found.gl_pathv[i]);
  }
  globfree(&found);
  return paths;
}

// "ttyUSB10" after "ttyUSB9": the trailing number compares as a number.
bool NaturalLess(const std::string& a, const std::string& b) {
  const size_t aDigits = a.find_last_not_of("0123456789") + 1;
  const size_t bDigits = b.find_last_not_of("0123456789") + 1;
  // Only names that share a prefix and both end in digits compare by number; for example,
  // "ttyUSB9" comes before "ttyUSB10" because 9 < 10. Every other pair compares as plain strings.
  if (a.compare(0, aDigits, b, 0, bDigits) != 0 || aDigits == a.size() || bDigits == b.size()) return a < b;
  return std::stoul(a.substr(aDigits)) < std::stoul(b.substr(bDigits));
}

// The real path of each COMn that names an existing device (n = 1..9), first name first.
std::map<std::string, int> ComNames() {
  std::map<std::string, int> names;
  for (int n = kFirstCom; n <= kLastCom; ++n) {
    const std::string real = RealPath(platform::resolveComPort(n));
    // emplace keeps the first number for a path, so when COM2 and COM5 name one device it is
    // called COM2.
    if (!real.empty()) names.emplace(real, n);
  }
  return names;
}

// A ttyS device exists for every UART the kernel could drive; it is a port only when it opens
// and a UART answers behind it (one held by another program counts: it is there).
bool UartPresent(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // A port held open elsewhere fails with EBUSY and still counts; any other open failure means no
  // port.
  if (fd < 0) return errno == EBUSY;
  serial_struct info{};
  // If the ioctl fails, unknown stays false, so only a driver that answers with PORT_UNKNOWN drops
  // the device.
  const bool unknown = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN;
  ::close(fd);
  return !unknown;
}

}  // namespace

std::string ScanPort::label() const {
  if (comNumber == 0) return device;
  return "COM" + std::to_string(comNumber) + " (" + device + ")";
}

std::string ScanDeviceDir() {
  const char* dir = std::getenv("KELMORA_DEV_DIR");
  return dir != nullptr && *dir != '\0' ? dir : "/dev";
}

std::vector<ScanPort> FindScanPorts(const std::string& deviceDir) {
  const std::map<std::string, int> comNames = ComNames();
  std::vector<ScanPort> ports;
  std::set<std::string> seen;
  auto add = [&](const std::string& device) {
    const std::string real = RealPath(device);
    if (real.empty() || !seen.insert(real).second) return;
    const auto com = comNames.find(real);
    ports.push_back({com != comNames.end() ? com->second : 0, device, real});
  };
  const std::string comDir = platform::comPortDir();
  for (int n = kFirstCom; n <= kLastCom; ++n) {
    const std::string entry = comDir + "/COM" + std::to_string(n);
    std::error_code error;
    // symlink_status finds a dangling entry too; add then drops it because its real path is empty.
    if (fs::exists(fs::symlink_status(entry, error))) add(entry);
  }
  for (const char* pattern : {"/serial/by-id/*", "/ttyUSB*", "/ttyACM*", "/ttyS*"}) {
    std::vector<std::string> devices = Glob(deviceDir + pattern);
    std::sort(devices.begin(), devices.end(), NaturalLess);
    const bool uarts = std::string(pattern) == "/ttyS*";
    for (const std::string& device : devices) {
      if (!uarts || UartPresent(device)) add(device);
    }
  }
  return ports;
}

ScanPort NamedScanPort(const std::string& name) {
  std::string device = name;
  int com = 0;
  // Only "COMn" or "comn" with a single digit 1..9 is taken as a COM name.
  if (name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("com", 0) == 0) && name[3] >= '1' &&
      name[3] <= '9') {
    com = name[3] - '0';
    device = platform::resolveComPort(com);
  } else if (name.empty() || name[0] != '/') {
    return {};
  }
  const std::string real = RealPath(device);
  if (com == 0 && !real.empty()) {
    const std::map<std::string, int> comNames = ComNames();
    const auto found = comNames.find(real);
    if (found != comNames.end()) com = found->second;
  }
  // realPath falls back to the given path when it cannot be resolved.
  return {com, device, real.empty() ? device : real};
}
