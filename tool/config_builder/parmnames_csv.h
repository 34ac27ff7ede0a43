// The configuration table as CSV: a header line with the column names, then one line per record.
// Numbers are written in their shortest exact decimal form, so export, build and export again
// give the same text.
#pragma once

#include <string>

#include "tool/model/config_database/jet_writer.h"
#include "tool/model/config_database/mdb_table_reader.h"

namespace configdb {

struct CsvTable {
  bool ok = false;
  std::string error;  // line and column of the first problem, when not ok
  jet::TableContents table;
};

// Reads "ParmNames" records from CSV text. The header must name the table's 167 columns in order;
// every record has 167 fields. Empty number fields become nulls, empty text fields empty texts.
CsvTable ParmNamesFromCsv(const std::string& csvText);

// Any table as CSV: header of column names, texts quoted where needed, nulls as empty fields.
std::string TableToCsv(const TableContents& table);

}  // namespace configdb
