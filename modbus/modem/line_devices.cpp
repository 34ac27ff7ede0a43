/*
 * Holds the process-wide list of modem line devices. readList reads the list file, bounded in
 * size, and parseLineDevices turns it into name and path pairs. refreshLineDevices replaces the
 * cached list under listMutex and marks it read. lineDevice answers from that cache and reads the
 * file only while it has never been read. The file is read before the lock is taken, so a slow
 * read does not block lookups.
 */
#include "modem/line_devices.h"

#include <cstdlib>
#include <mutex>
#include <sstream>

#include "platform/file_read.h"
#include "platform/runtime.h"

namespace brennix {
namespace {

constexpr size_t kMaxListBytes = 64 * 1024;

std::mutex listMutex;
std::vector<LineDevice> devices;
bool listRead = false;

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string listPath() {
  const char* path = std::getenv("BRENNIX_MODEMS");
  if (path != nullptr && *path != '\0') return path;
  return platform::comPortDir() + "/modems.conf";
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // A slash at position 0 keeps the root: "/modems.conf" gives "/", "a/modems.conf" gives "a", and
  // a bare name gives ".".
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::vector<LineDevice> readList() {
  const std::string path = listPath();
  // Never waited on (a named pipe) nor read past its bound: such a list is no list.
  const platform::FileRead file = platform::readRegularFile(path, kMaxListBytes);
  if (!file.ok()) return {};
  return parseLineDevices(file.bytes, folderOf(path));
}

}  // namespace

std::vector<LineDevice> parseLineDevices(const std::string& text, const std::string& folder) {
  std::vector<LineDevice> list;
  std::istringstream lines(text);
  std::string line;
  // The loop stops once kMaxLineDevices entries are kept, so the lines after them are never
  // parsed.
  while (list.size() < kMaxLineDevices && std::getline(lines, line)) {
    const std::string content = trimmed(line);
    if (content.empty() || content.front() == '#') continue;
    const size_t equals = content.find('=');
    if (equals == std::string::npos) continue;
    LineDevice device{trimmed(content.substr(0, equals)), trimmed(content.substr(equals + 1))};
    if (device.path.empty()) continue;
    if (device.path.front() != '/') device.path = folder + "/" + device.path;
    list.push_back(std::move(device));
  }
  return list;
}

size_t refreshLineDevices() {
  std::vector<LineDevice> fresh = readList();
  std::lock_guard<std::mutex> lock(listMutex);
  devices = std::move(fresh);
  listRead = true;
  return devices.size();
}

std::optional<LineDevice> lineDevice(int32_t index) {
  {
    std::lock_guard<std::mutex> lock(listMutex);
    if (listRead) {
      if (index < 0 || static_cast<size_t>(index) >= devices.size()) return std::nullopt;
      return devices[static_cast<size_t>(index)];
    }
  }
  // The list has not been read yet: it is read with the lock released, then the lookup runs again;
  // refreshLineDevices always sets listRead, so the second call answers from the cache.
  refreshLineDevices();
  return lineDevice(index);
}

}  // namespace brennix
