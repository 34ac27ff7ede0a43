// The COM1..COM9 entries of the COM folder as a user (or a stale simulator) may have left them:
// missing, a link to anywhere in the folder, a dangling link or a loop, a link to a device that is
// no serial line, a plain file, a named pipe or a folder. The entry is what COMn resolves to, and
// opening it as a serial port fails at once for each of these instead of hanging or crashing.
// Input: the port (byte), the kind of entry (byte), then the link target or the file's bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fuzz_input.h"
#include "platform/runtime.h"
#include "platform/serial_port.h"
#include "temp_folder.h"

namespace {

enum Kind { None, Link, File, Pipe, Folder, Loop, DevNull, DevZero, kKinds };

// The target as a path inside the COM folder: relative, without any way up, never empty.
std::string targetInFolder(const std::string& text) {
  std::string target;
  for (const char c : text) {
    if (c == '\0') break;
    target += c;
  }
  while (!target.empty() && target.front() == '/') target.erase(0, 1);
  for (size_t at = target.find(".."); at != std::string::npos; at = target.find("..")) {
    target.replace(at, 2, "__");
  }
  return target.empty() ? std::string("missing") : target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const int port = input.byte() % 9 + 1;
  const int kind = input.byte() % kKinds;
  const auto rest = input.rest();
  const std::string text(rest.begin(), rest.end());

  const std::string folder = fuzz::tempFolder() + "/com";
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  FUZZ_CHECK(std::filesystem::create_directory(folder, ignored));
  const std::string entry = folder + "/COM" + std::to_string(port);
  switch (kind) {
    case Link: FUZZ_CHECK(symlink(targetInFolder(text).c_str(), entry.c_str()) == 0); break;
    case File: fuzz::writeTempFile("com/COM" + std::to_string(port), rest.data(), rest.size()); break;
    case Pipe: FUZZ_CHECK(mkfifo(entry.c_str(), 0600) == 0); break;
    case Folder: FUZZ_CHECK(mkdir(entry.c_str(), 0700) == 0); break;
    case Loop: FUZZ_CHECK(symlink(("COM" + std::to_string(port)).c_str(), entry.c_str()) == 0); break;
    case DevNull: FUZZ_CHECK(symlink("/dev/null", entry.c_str()) == 0); break;
    case DevZero: FUZZ_CHECK(symlink("/dev/zero", entry.c_str()) == 0); break;
    default: break;
  }

  const std::string resolved = platform::resolveComPort(port);
  if (kind == None) {
    FUZZ_CHECK(resolved == "/dev/ttyS" + std::to_string(port - 1));
    return 0;  // a real serial device of this machine is left alone
  }
  FUZZ_CHECK(resolved == entry);
  platform::SerialPort serial;
  FUZZ_CHECK(!serial.open(resolved));
  FUZZ_CHECK(!serial.isOpen());
  return 0;
}
