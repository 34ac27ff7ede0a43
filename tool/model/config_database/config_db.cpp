/*
 * Reads the ParmNames table through ReadTable, finds the row whose key field matches the governor
 * key, and converts that row field by field into a ConfigRecord. LookupGovernor checks the read
 * error and the column count before it scans any rows. Stored values arrive as jet::Value variants
 * (whole, real, text or null), and AsNumber, AsInt16 and AsText turn each one into the type the
 * record needs. The first number field that fails to convert ends the lookup with a NotANumber
 * detail naming the field, its column and its value.
 */
#include "tool/model/config_database/config_db.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "tool/model/config_database/mdb_table_reader.h"

namespace configdb {

namespace {

using jet::Value;

// Builds a failed lookup whose record stays default-constructed, so callers must check error
// before they read the record.
ConfigLookup Fail(ConfigDbError error, std::string detail) { return {error, std::move(detail), {}}; }

// Whole number of a digit string (the governor key); nullopt for anything else.
std::optional<std::int64_t> ParseDigits(const std::string& text) {
  // Empty texts and texts over 18 characters are refused before parsing; 18 digits stay below
  // 10^18, which fits in int64.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reads a leading minus for signed types, so the explicit sign check and the
  // full-consumption check leave only plain digit strings: "000123456" gives 123456, while "12a"
  // and "-5" give nullopt.
  if (ec != std::errc() || end != text.data() + text.size() || text[0] == '-' || text[0] == '+') return std::nullopt;
  return value;
}

// Strips only spaces and tabs, and only at both ends; text that is all blanks gives "".
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A real number held by a field: numbers as they are, texts when they read as a number.
std::optional<double> AsNumber(const Value& value) {
  if (const auto* whole = std::get_if<std::int64_t>(&value)) return static_cast<double>(*whole);
  // NaN and infinite reals count as no number.
  if (const auto* real = std::get_if<double>(&value)) return std::isfinite(*real) ? std::optional(*real) : std::nullopt;
  if (const auto* text = std::get_if<std::string>(&value)) {
    const std::string trimmed = Trim(*text);
    double parsed = 0.0;
    // from_chars does not skip leading blanks, which is why Trim runs first, and it rejects a
    // leading plus sign; for example " 12.5 " gives 12.5, but "12.5x" and "" give nullopt.
    const auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), parsed);
    if (!trimmed.empty() && ec == std::errc() && end == trimmed.data() + trimmed.size() && std::isfinite(parsed)) {
      return parsed;
    }
  }
  return std::nullopt;
}

// A 16-bit whole number held by a field; a fraction is rounded half to even.
std::optional<std::int16_t> AsInt16(const Value& value) {
  const auto number = AsNumber(value);
  if (!number) return std::nullopt;
  // Under the default rounding mode nearbyint rounds half to even, so 2.5 gives 2 and 3.5 gives 4.
  // The range check uses the rounded value, so 32767.4 is accepted and 32767.6 is refused.
  const double rounded = std::nearbyint(*number);
  if (rounded < std::numeric_limits<std::int16_t>::min() || rounded > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(rounded);
}

std::string ShortestText(double value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// The text a field shows: texts as stored, numbers in plain decimal, null as "".
std::string AsText(const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* whole = std::get_if<std::int64_t>(&value)) return std::to_string(*whole);
  if (const auto* real = std::get_if<double>(&value)) return ShortestText(*real);
  return "";
}

// Used only in error details: null reads as the word nothing, and any other value is quoted, so an
// empty text shows as "" rather than nothing.
std::string Shown(const Value& value) { return jet::IsNull(value) ? "nothing" : "\"" + AsText(value) + "\""; }

// Reals must equal the key exactly, and texts are trimmed and must be a digit string of the same
// value, so " 00042" matches 42; nulls never match.
bool KeyMatches(const Value& stored, std::int64_t key) {
  if (const auto* whole = std::get_if<std::int64_t>(&stored)) return *whole == key;
  if (const auto* real = std::get_if<double>(&stored)) return *real == static_cast<double>(key);
  if (const auto* text = std::get_if<std::string>(&stored)) return ParseDigits(Trim(*text)) == key;
  return false;
}

template <std::size_t N>
void CopyTexts(const std::vector<Value>& row, int first, std::array<std::string, N>& out) {
  // Copies N consecutive fields, starting at index first, as text.
  for (std::size_t i = 0; i < N; ++i) out[i] = AsText(row[static_cast<std::size_t>(first) + i]);
}

// Fills the record from a stored row of at least kFieldCount values.
ConfigLookup Convert(const TableContents& table, const std::vector<Value>& row, std::int64_t key) {
  ConfigLookup result;
  ConfigRecord& record = result.record;
  record.tlvid = key;
  CopyTexts(row, kParamNameField, record.paramNames);
  CopyTexts(row, kTuningField, record.tuning);
  CopyTexts(row, kRpmField, record.rpm);
  CopyTexts(row, kStatusNameField, record.statusNames);
  CopyTexts(row, kStatusUnitsField, record.statusUnits);

  // The failure names the field number, the table's column name at that index and the stored value
  // as Shown renders it.
  const auto notANumber = [&](int field, const char* what) {
    const auto index = static_cast<std::size_t>(field);
    return Fail(ConfigDbError::NotANumber, "field " + std::to_string(field) + " (\"" + table.columns[index].name +
                                               "\") holds " + Shown(row[index]) + " where " + what + " is expected");
  };
  // Each status row reads its low, high and format fields in turn; the first failure returns at
  // once, so a record comes back only when all kStatusRows rows convert.
  for (int i = 0; i < kStatusRows; ++i) {
    const auto low = AsNumber(row[static_cast<std::size_t>(kStatusLowField + i)]);
    if (!low) return notANumber(kStatusLowField + i, "a number");
    record.statusLow[static_cast<std::size_t>(i)] = *low;
    const auto high = AsNumber(row[static_cast<std::size_t>(kStatusHighField + i)]);
    if (!high) return notANumber(kStatusHighField + i, "a number");
    record.statusHigh[static_cast<std::size_t>(i)] = *high;
    const auto format = AsInt16(row[static_cast<std::size_t>(kStatusFormatField + i)]);
    if (!format) return notANumber(kStatusFormatField + i, "a 16-bit whole number");
    record.statusFormat[static_cast<std::size_t>(i)] = *format;
  }
  return result;
}

}  // namespace

// Gives a fixed English text for each error, and "unknown error" for a value outside the enum.
const char* ErrorText(ConfigDbError error) {
  switch (error) {
    case ConfigDbError::None: return "no error";
    case ConfigDbError::CannotOpen: return "the database cannot be opened";
    case ConfigDbError::WrongPassword: return "wrong database password";
    case ConfigDbError::NoTable: return "the database has no table ParmNames";
    case ConfigDbError::TooFewFields: return "the table ParmNames has too few fields";
    case ConfigDbError::RecordMissing: return "no record for the governor";
    case ConfigDbError::NotANumber: return "text where a number is expected";
  }
  return "unknown error";
}

ConfigLookup LookupGovernor(const std::string& databasePath, const std::string& password,
                            const std::string& governorKey) {
  TableRead read = ReadTable(databasePath, password, kTableName);
  // Open, password and missing-table failures from the reader are passed through with the reader's
  // own detail.
  if (read.error != ConfigDbError::None) return Fail(read.error, std::move(read.detail));
  const TableContents& table = read.table;
  // Checked before the scan so that Convert can read every field index below kFieldCount.
  if (table.columns.size() < static_cast<std::size_t>(kFieldCount)) {
    return Fail(ConfigDbError::TooFewFields, "table \"" + std::string(kTableName) + "\" has " +
                                                 std::to_string(table.columns.size()) + " fields, " +
                                                 std::to_string(kFieldCount) + " are needed");
  }
  // A key that is no digit string skips the scan and is reported as RecordMissing, the same as a
  // key that is not found.
  const auto key = ParseDigits(governorKey);
  if (key) {
    for (const auto& row : table.rows) {
      // Stops at the first matching row in stored order, so later rows with the same key are never
      // read.
      if (KeyMatches(row[kKeyField], *key)) return Convert(table, row, *key);
    }
  }
  return Fail(ConfigDbError::RecordMissing, "no record with tlvid = " + governorKey);
}

}  // namespace configdb
