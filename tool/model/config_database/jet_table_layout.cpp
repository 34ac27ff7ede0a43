/*
 * Validates column definitions, plans where each column's value sits in a record, and encodes rows
 * into Jet 4 record bytes. CheckColumns should pass before PlanTable and EncodeRecord are given
 * the same column list, because EncodeRecord assumes layout.columns matches columns index by
 * index. A record is laid out as a 2-byte column count, the fixed area, the variable values, the
 * variable offset table in reverse with its end offset and count, and the null mask last. Failures
 * return a RecordBytes whose WriteError and detail name the column at fault.
 */
#include "tool/model/config_database/jet_table_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "tool/model/config_database/jet_bytes.h"
#include "tool/model/config_database/jet_text.h"

namespace jet::detail {

namespace {

// Text columns are declared at two bytes per character.
constexpr std::uint16_t kTextDefinedBytes = kMaxTextChars * 2;

// Integer takes 2 bytes, LongInteger 4 and Double 8; every other type returns 0 and goes to the
// variable area.
std::uint16_t FixedLength(ColumnType type) {
  switch (type) {
    case ColumnType::Integer:
      return 2;
    case ColumnType::LongInteger:
      return 4;
    case ColumnType::Double:
      return 8;
    default:
      return 0;
  }
}

bool IsStorable(ColumnType type) {
  return type == ColumnType::Integer || type == ColumnType::LongInteger || type == ColumnType::Double ||
         type == ColumnType::Text || type == ColumnType::Ole;
}

// Only ASCII letters are folded, so the duplicate check ignores ASCII case only: "Name" and "NAME"
// collide, but other letters compare as stored.
std::string LowerAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Surrogate units appear only for characters beyond U+FFFF.
bool IsSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

std::string Quoted(const std::string& name) { return "column \"" + name + "\""; }

RecordBytes Fail(WriteError error, std::string detail) { return {error, std::move(detail), {}}; }

// Stores a whole number of a fixed-size column; false when it does not fit.
bool PutWhole(std::vector<std::uint8_t>& buf, std::size_t at, ColumnType type, std::int64_t v) {
  if (type == ColumnType::Integer) {
    // Integer columns take -32768..32767 and the other whole-number types the 32-bit range; values
    // are stored as little-endian two's complement, so -1 in an Integer column becomes FF FF.
    if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max()) return false;
    PutU16(buf, at, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    return true;
  }
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
  PutU32(buf, at, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
  return true;
}

void PutDouble(std::vector<std::uint8_t>& buf, std::size_t at, double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  for (std::size_t i = 0; i < 8; ++i) buf.at(at + i) = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Writes one fixed column's value into the record's fixed area.
RecordBytes PutFixed(std::vector<std::uint8_t>& record, std::size_t at, const Column& column, const Value& value) {
  // Double columns accept whole values converted to double as well as reals; NaN and infinities
  // are refused.
  if (column.type == ColumnType::Double) {
    double d = 0.0;
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
      d = static_cast<double>(*whole);
    } else if (const auto* real = std::get_if<double>(&value)) {
      d = *real;
    } else {
      return Fail(WriteError::WrongValueType, Quoted(column.name) + " takes a number");
    }
    if (!std::isfinite(d)) return Fail(WriteError::ValueOutOfRange, Quoted(column.name) + " takes finite numbers only");
    PutDouble(record, at, d);
    return {};
  }
  // Integer and LongInteger columns take whole values only, so a real such as 2.0 is refused as
  // the wrong type.
  const auto* whole = std::get_if<std::int64_t>(&value);
  if (!whole) return Fail(WriteError::WrongValueType, Quoted(column.name) + " takes whole numbers");
  if (!PutWhole(record, at, column.type, *whole)) {
    return Fail(WriteError::ValueOutOfRange, Quoted(column.name) + ": " + std::to_string(*whole) + " does not fit");
  }
  return {};
}

// The stored bytes of one variable column's value.
RecordBytes VariableBytes(const Column& column, const Value& value) {
  // Nulls are skipped before this call, so any value given to an OLE column fails.
  if (column.type == ColumnType::Ole) {
    return Fail(WriteError::WrongValueType, Quoted(column.name) + " holds nulls only");
  }
  const auto* text = std::get_if<std::string>(&value);
  if (!text) return Fail(WriteError::WrongValueType, Quoted(column.name) + " takes text");
  const auto units = Utf8ToUtf16(*text);
  if (!units) return Fail(WriteError::BadText, Quoted(column.name) + ": text is not UTF-8");
  // The 255 limit is counted in UTF-16 units, before the surrogate check.
  if (units->size() > kMaxTextChars) {
    return Fail(WriteError::BadText, Quoted(column.name) + ": text longer than 255 characters");
  }
  if (std::any_of(units->begin(), units->end(), IsSurrogate)) {
    return Fail(WriteError::BadText, Quoted(column.name) + ": characters beyond U+FFFF do not fit Jet's UCS-2 text");
  }
  return {WriteError::None, {}, EncodeText(*units)};
}

}  // namespace

bool IsValidName(const std::string& name) {
  const auto units = Utf8ToUtf16(name);
  // A valid name has 1..kMaxNameChars UTF-16 units, does not start with a space, and contains no
  // control characters, surrogates or any of . ! ` [ ].
  if (!units || units->empty() || units->size() > kMaxNameChars || (*units)[0] == u' ') return false;
  for (char16_t u : *units) {
    if (u < 0x20 || IsSurrogate(u) || u == u'.' || u == u'!' || u == u'`' || u == u'[' || u == u']') return false;
  }
  return true;
}

bool CheckColumns(const std::vector<Column>& columns, std::string& detail) {
  if (columns.empty() || columns.size() > kMaxColumns) {
    detail = "a table holds 1 to 255 columns, not " + std::to_string(columns.size());
    return false;
  }
  std::set<std::string> seen;
  for (const Column& column : columns) {
    if (!IsValidName(column.name)) {
      detail = "\"" + column.name + "\" is no valid column name";
      return false;
    }
    if (!seen.insert(LowerAscii(column.name)).second) {
      detail = Quoted(column.name) + " appears twice";
      return false;
    }
    // Auto-numbering is allowed only on LongInteger columns.
    if (!IsStorable(column.type) || (column.autoNumber && column.type != ColumnType::LongInteger)) {
      detail = Quoted(column.name) + " has a type the writer does not store";
      return false;
    }
  }
  return true;
}

TableLayout PlanTable(const std::vector<Column>& columns) {
  TableLayout layout;
  for (const Column& column : columns) {
    ColumnPlacement place;
    place.length = FixedLength(column.type);
    place.fixed = place.length > 0;
    // Fixed columns are packed back to back in column order, and variable columns are numbered in
    // order of appearance; Integer, Text, Double give fixed offsets 0 and 2, fixedBytes 10, and
    // varIndex 0 for the text.
    if (place.fixed) {
      place.fixedOffset = layout.fixedBytes;
      layout.fixedBytes = static_cast<std::uint16_t>(layout.fixedBytes + place.length);
    } else {
      place.varIndex = layout.varCount++;
      // Variable text columns declare kTextDefinedBytes as their length, and OLE columns declare
      // 0.
      place.length = column.type == ColumnType::Text ? kTextDefinedBytes : 0;
    }
    layout.columns.push_back(place);
  }
  return layout;
}

RecordBytes EncodeRecord(const std::vector<Column>& columns, const TableLayout& layout, const std::vector<Value>& row) {
  if (row.size() != columns.size()) {
    return Fail(WriteError::WrongRowLength,
                std::to_string(row.size()) + " values for " + std::to_string(columns.size()) + " columns");
  }
  const std::size_t count = columns.size();
  // The record starts with the 2-byte count and a zeroed fixed area; a null fixed value leaves its
  // bytes zero, and only its mask bit tells it apart.
  std::vector<std::uint8_t> record(2 + layout.fixedBytes, 0);
  PutU16(record, 0, static_cast<std::uint16_t>(count));
  std::vector<std::uint8_t> nullMask((count + 7) / 8, 0);
  std::vector<std::uint16_t> varStarts;

  for (std::size_t i = 0; i < count; ++i) {
    const Value& value = row[i];
    // Bit i set means column i is not null; the mask takes (count + 7) / 8 bytes, so 10 columns
    // use 2.
    if (!IsNull(value)) nullMask[i / 8] = static_cast<std::uint8_t>(nullMask[i / 8] | (1u << (i % 8)));
    const ColumnPlacement& place = layout.columns[i];
    if (place.fixed) {
      if (IsNull(value)) continue;
      RecordBytes put = PutFixed(record, 2u + place.fixedOffset, columns[i], value);
      if (put.error != WriteError::None) return put;
      continue;
    }
    // The start is recorded even for a null value, so its length comes out as zero: its start
    // equals the next start or the end offset.
    varStarts.push_back(static_cast<std::uint16_t>(record.size()));
    if (IsNull(value)) continue;
    RecordBytes data = VariableBytes(columns[i], value);
    if (data.error != WriteError::None) return data;
    record.insert(record.end(), data.bytes.begin(), data.bytes.end());
    if (record.size() > kMaxRecordBytes) break;  // offsets would no longer fit; refused below
  }

  // After the data come the end-of-data offset, the variable starts from last column to first, and
  // then the variable count.
  if (layout.varCount > 0) {
    const auto end = static_cast<std::uint16_t>(record.size());
    AppendU16(record, end);
    for (auto it = varStarts.rbegin(); it != varStarts.rend(); ++it) AppendU16(record, *it);
    AppendU16(record, layout.varCount);
  }
  record.insert(record.end(), nullMask.begin(), nullMask.end());
  // The size check covers the offset table and the null mask as well as the data.
  if (record.size() > kMaxRecordBytes) {
    return Fail(WriteError::RecordTooLarge, "the record needs more than " + std::to_string(kMaxRecordBytes) + " bytes");
  }
  return {WriteError::None, {}, std::move(record)};
}

}  // namespace jet::detail
