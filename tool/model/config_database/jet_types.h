// Column types and cell values of an Access (Jet 4) table, shared by the writer and the reader.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace jet {

// The type codes stored in a table definition.
enum class ColumnType : std::uint8_t {
  Boolean = 0x01,
  Byte = 0x02,
  Integer = 0x03,      // 16-bit signed
  LongInteger = 0x04,  // 32-bit signed
  Currency = 0x05,
  Single = 0x06,
  Double = 0x07,
  DateTime = 0x08,
  Binary = 0x09,
  Text = 0x0A,  // up to 255 characters, stored as UCS-2 (compressed when it pays)
  Ole = 0x0B,
  Memo = 0x0C,
};

struct Column {
  std::string name;
  ColumnType type = ColumnType::Text;
  bool autoNumber = false;  // Long Integer counter column (only flagged; values are written as given)
};

// A cell: null, a whole number, a real number or a text (UTF-8).
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

inline bool IsNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// Plain name of a column type, as the export and messages show it.
const char* ColumnTypeName(ColumnType type);

}  // namespace jet
