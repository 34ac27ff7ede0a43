/*
 * Builds the ParmNames column list in field order: "ID" and "tlvid" first, then each group
 * appended by AddGroup with names numbered from 1, so each column's position matches the k...Field
 * constants of the header.
 */
#include "tool/model/config_database/parmnames_layout.h"

#include <string>

namespace configdb {

namespace {

// Appends `count` columns named stem1..stemN, each with the third member false; a count of 0 or
// below adds nothing.
void AddGroup(std::vector<jet::Column>& columns, const std::string& stem, int count, jet::ColumnType type) {
  for (int i = 1; i <= count; ++i) columns.push_back({stem + std::to_string(i), type, false});
}

}  // namespace

std::vector<jet::Column> ParmNamesColumns() {
  using jet::ColumnType;
  // Only "ID" gets the flag set; the total comes to 2 + 40 + 20 + 20 + 5 × 17 = 167, which is
  // kFieldCount.
  std::vector<jet::Column> columns{{"ID", ColumnType::LongInteger, true}, {"tlvid", ColumnType::LongInteger, false}};
  AddGroup(columns, "Parm", kMaxParams, ColumnType::Text);
  AddGroup(columns, "Tune", kTuningRows, ColumnType::Text);
  AddGroup(columns, "Rpm", kRpmEntries, ColumnType::Text);
  AddGroup(columns, "StatusName", kStatusRows, ColumnType::Text);
  AddGroup(columns, "StatusLow", kStatusRows, ColumnType::Double);
  AddGroup(columns, "StatusHigh", kStatusRows, ColumnType::Double);
  AddGroup(columns, "StatusFormat", kStatusRows, ColumnType::Integer);
  AddGroup(columns, "StatusUnits", kStatusRows, ColumnType::Text);
  return columns;
}

}  // namespace configdb
