// The configuration database file as found beside the program: our header and password check,
// then (when it passes) the lookup of a governor's record through libmdb.
// Input: the file's bytes.
#include <cmath>
#include <string>

#include "fuzz_input.h"
#include "temp_folder.h"
#include "tool/model/config_database/config_db.h"
#include "tool/model/config_database/jet_header.h"

namespace {

// The governor whose record the seed databases hold.
constexpr char kGovernorKey[] = "763000000";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const auto header = jet::ReadHeader(data, size)) {
    FUZZ_CHECK(header->password.size() <= 3 * jet::kMaxPasswordChars);  // UTF-8 of 20 units
  }
  const std::string path = fuzz::writeTempFile("KELMORA_CONFIG_ver2.mdb", data, size);
  const configdb::ConfigLookup lookup =
      configdb::LookupGovernor(path, configdb::kDatabasePassword, kGovernorKey);
  if (lookup.error == configdb::ConfigDbError::None) {
    FUZZ_CHECK(lookup.record.tlvid == 763000000);
    for (double low : lookup.record.statusLow) FUZZ_CHECK(std::isfinite(low));
    for (double high : lookup.record.statusHigh) FUZZ_CHECK(std::isfinite(high));
  } else {
    FUZZ_CHECK(!lookup.detail.empty());
  }
  return 0;
}
