// The server's settings file "torvex1.cfg" as found on disk: read, decoded, shown in the port
// settings dialog and written back.
// Input: the file's bytes.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "server/core/port_settings_form.h"
#include "server/core/settings_file.h"
#include "temp_folder.h"

using namespace torvex;

namespace {

bool sameBytes(const ChannelConfig& a, const ChannelConfig& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeTempFile(kSettingsFileName, data, size);
  const auto loaded = loadSettingsFile(path);
  if (!loaded) return 0;

  // Whatever was read can be written and read back unchanged.
  const std::vector<uint8_t> bytes = encodeSettings(*loaded);
  const auto again = decodeSettings(bytes);
  FUZZ_CHECK(again.has_value() && again->reserved == loaded->reserved);
  for (size_t k = 0; k < kSerialPorts; ++k) FUZZ_CHECK(sameBytes(again->ports[k], loaded->ports[k]));

  // Every port shows within the dialog's lists.
  PortSettingsForm form(loaded->ports);
  for (int port = 1; port <= static_cast<int>(kSerialPorts); ++port) {
    const DialogFields fields = form.show(port);
    FUZZ_CHECK(fields.portItem >= 0 && fields.portItem < static_cast<int>(kPortItems.size()));
    FUZZ_CHECK(fields.baudItem >= 0 && fields.baudItem < static_cast<int>(kBaudItems.size()));
    FUZZ_CHECK(fields.parityItem >= 0 && fields.parityItem < static_cast<int>(kParityItems.size()));
    FUZZ_CHECK(fields.dataBitsItem >= 0 &&
                fields.dataBitsItem < static_cast<int>(kDataBitsItems.size()));
    FUZZ_CHECK(fields.stopBitsItem >= 0 &&
                fields.stopBitsItem < static_cast<int>(kStopBitsItems.size()));
    FUZZ_CHECK(parseTimeout(fields.timeoutText).has_value());
  }
  FUZZ_CHECK(storeSettingsFile(path, *loaded));
  const auto stored = loadSettingsFile(path);
  FUZZ_CHECK(stored.has_value() && encodeSettings(*stored) == bytes);
  return 0;
}
