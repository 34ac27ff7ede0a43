// Looks a governor's record up in the configuration database ("KELMORA_CONFIG_ver2.mdb", table
// "ParmNames", key field `tlvid`) and returns its fields by position. No user interface here: the
// caller turns the error into its own message.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tool/model/config_database/parmnames_layout.h"

namespace configdb {

// The password the configuration database is protected with.
inline constexpr const char* kDatabasePassword = "sqw_ppfgqlfu";

enum class ConfigDbError {
  None,
  CannotOpen,     // missing, unreadable, no Jet database, or damaged
  WrongPassword,  // the file's database password is not the one given
  NoTable,        // no table "ParmNames"
  TooFewFields,   // the table has fewer than 167 fields
  RecordMissing,  // no record whose `tlvid` equals the governor key
  NotANumber,     // a field read as a number holds text, nothing, or a value out of range
};

// Short English description of an error ("wrong password", ...).
const char* ErrorText(ConfigDbError error);

// One governor's record. Texts are UTF-8 as stored (a null field reads as ""); interpreting them
// ("0" or non-numeric tuning entries, "-" names and units) is the parameter model's business.
struct ConfigRecord {
  std::int64_t tlvid = 0;
  std::array<std::string, kMaxParams> paramNames;    // fields 2..41, parameter p = field - 2
  std::array<std::string, kTuningRows> tuning;       // fields 42..61, parameter numbers as text
  std::array<std::string, kRpmEntries> rpm;          // fields 62..81, parameter numbers as text
  std::array<std::string, kStatusRows> statusNames;  // fields 82..98
  std::array<double, kStatusRows> statusLow{};       // fields 99..115
  std::array<double, kStatusRows> statusHigh{};      // fields 116..132
  std::array<std::int16_t, kStatusRows> statusFormat{};  // fields 133..149
  std::array<std::string, kStatusRows> statusUnits;  // fields 150..166
};

struct ConfigLookup {
  ConfigDbError error = ConfigDbError::None;
  std::string detail;   // what exactly went wrong (file, field, value); empty on success
  ConfigRecord record;  // valid when error is None
};

// Opens the database at `databasePath`, checks its password against `password`, and returns the
// first record (in stored order) whose `tlvid` equals `governorKey` read as a number (the key is
// the nine-digit text, leading zeros allowed; a key that is no digit string matches nothing).
// Every field of that record is converted: fields 99..132 must hold numbers, 133..149 whole
// numbers within 16 bits (numbers stored as text are accepted, as the original reader did).
ConfigLookup LookupGovernor(const std::string& databasePath, const std::string& password,
                            const std::string& governorKey);

}  // namespace configdb
