// Where each column of a Jet 4 table lives inside a record, and the record bytes themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tool/model/config_database/jet_types.h"
#include "tool/model/config_database/jet_writer.h"

namespace jet::detail {

inline constexpr std::size_t kMaxTextChars = 255;
inline constexpr std::size_t kMaxColumns = 255;
inline constexpr std::size_t kMaxNameChars = 64;
inline constexpr std::size_t kDataPageHeader = 14;
// Room for one record on a data page: the page less its header and one offset slot.
inline constexpr std::size_t kMaxRecordBytes = 4096 - kDataPageHeader - 2;

struct ColumnPlacement {
  bool fixed = false;
  std::uint16_t fixedOffset = 0;  // fixed columns: offset after the record's column count
  std::uint16_t varIndex = 0;     // variable columns: position in the offset table
  std::uint16_t length = 0;       // bytes as the table definition states them
};

struct TableLayout {
  std::vector<ColumnPlacement> columns;
  std::uint16_t fixedBytes = 0;
  std::uint16_t varCount = 0;
};

// True for a table or column name Jet accepts: 1..64 characters, no control characters, none of
// . ! ` [ ] and no leading blank.
bool IsValidName(const std::string& name);

// Checks names and types; fills `detail` and returns false when the columns cannot be stored.
bool CheckColumns(const std::vector<Column>& columns, std::string& detail);

TableLayout PlanTable(const std::vector<Column>& columns);

struct RecordBytes {
  WriteError error = WriteError::None;
  std::string detail;
  std::vector<std::uint8_t> bytes;
};

// Encodes one record: column count, fixed area, variable data, end offset, variable offsets in
// reverse, variable count, null mask (bit set = not null).
RecordBytes EncodeRecord(const std::vector<Column>& columns, const TableLayout& layout, const std::vector<Value>& row);

}  // namespace jet::detail
