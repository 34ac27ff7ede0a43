// Writes a small Access 2000 (Jet 4) database file: a header with the database password, the
// system catalog "MSysObjects" and user tables without indexes. Enough for readers that walk the
// catalog, the table definitions, the usage maps and the data pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tool/model/config_database/jet_types.h"

namespace jet {

struct TableContents {
  std::string name;
  std::vector<Column> columns;
  std::vector<std::vector<Value>> rows;  // each row has one value per column
};

struct DatabaseContents {
  std::string password;       // at most 20 characters; empty for none
  double creationDate = 0.0;  // Access date (see DateFromUnixTime)
  std::vector<TableContents> tables;
};

enum class WriteError {
  None,
  BadPassword,      // longer than 20 characters or not UTF-8
  BadTableName,     // empty, too long, or used twice
  BadColumns,       // none, more than 255, a bad or repeated name, or a type the writer does not store
  WrongRowLength,   // a row with more or fewer values than columns
  WrongValueType,   // e.g. text in a Double column
  ValueOutOfRange,  // a whole number that does not fit its column, or a non-finite Double
  BadText,          // text that is not UTF-8, longer than 255 characters, or beyond UCS-2
  RecordTooLarge,   // a record that does not fit one data page
  TooLarge,         // more pages than the usage maps can describe
};

struct WriteResult {
  WriteError error = WriteError::None;
  std::string detail;               // which table, row and column, when error is set
  std::vector<std::uint8_t> bytes;  // the file, when error is None
};

// Column types the writer stores: Integer, Long Integer, Double and Text; Ole columns are allowed
// but must hold nulls only (the catalog's property column).
WriteResult WriteDatabase(const DatabaseContents& contents);

}  // namespace jet
