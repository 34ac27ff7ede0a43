// The modem list "modems.conf" as found beside the COM entries: parsed from its text and read
// from disk. At most 64 devices, each with a path in the file's folder or an absolute one, names
// within one line and without surrounding blanks; the file read from disk gives the same list
// as its text, and a file beyond the list's size limit gives none.
// Input: the file's bytes.
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "modem/line_devices.h"
#include "temp_folder.h"

namespace {

constexpr size_t kMaxListBytes = 64 * 1024;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Part of one line, without the blanks around it.
bool trimmedLine(const std::string& text) {
  return text.find('\n') == std::string::npos &&
         (text.empty() || (!blank(text.front()) && !blank(text.back())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string folder = fuzz::tempFolder() + "/com";
  const auto parsed = brennix::parseLineDevices(text, folder);
  FUZZ_CHECK(parsed.size() <= brennix::kMaxLineDevices);
  for (const brennix::LineDevice& device : parsed) {
    FUZZ_CHECK(!device.path.empty());
    FUZZ_CHECK(device.path.front() == '/');
    FUZZ_CHECK(trimmedLine(device.name));
  }

  const std::string path = fuzz::writeTempFile("modems.conf", data, size);
  setenv("BRENNIX_MODEMS", path.c_str(), 1);
  const size_t count = brennix::refreshLineDevices();
  if (size > kMaxListBytes) {
    FUZZ_CHECK(count == 0);
    return 0;
  }
  const auto fromFile = brennix::parseLineDevices(text, fuzz::tempFolder());
  FUZZ_CHECK(count == fromFile.size());
  for (size_t i = 0; i < count; ++i) {
    const auto device = brennix::lineDevice(static_cast<int32_t>(i));
    FUZZ_CHECK(device && device->name == fromFile[i].name && device->path == fromFile[i].path);
  }
  return 0;
}
