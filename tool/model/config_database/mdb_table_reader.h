// Reads one whole table of an Access database through mdbtools' libmdb, after checking the
// database password against the one given (libmdb itself ignores passwords).
#pragma once

#include <string>
#include <vector>

#include "tool/model/config_database/config_db.h"
#include "tool/model/config_database/jet_types.h"

namespace configdb {

struct TableContents {
  std::vector<jet::Column> columns;
  // One value per column: whole numbers for Byte/Integer/Long Integer, reals for Single/Double,
  // texts for Text/Memo and for types shown as text (dates, currency); nulls for empty fixed fields
  // and for long binary fields, which are not read. An empty text reads as "".
  std::vector<std::vector<jet::Value>> rows;
};

struct TableRead {
  ConfigDbError error = ConfigDbError::None;
  std::string detail;
  TableContents table;
};

// Errors: CannotOpen, WrongPassword, NoTable.
TableRead ReadTable(const std::string& databasePath, const std::string& password, const std::string& tableName);

}  // namespace configdb
