// Comma-separated values as the configuration data is kept in the repository: RFC 4180 quoting
// (a field in double quotes may hold commas, quotes doubled, and line breaks), records ended by LF
// or CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace configdb {

using CsvRecord = std::vector<std::string>;

struct CsvParse {
  bool ok = false;
  std::string error;  // with the line number, when not ok
  std::vector<CsvRecord> records;
};

// Splits the text into records. A final line break is optional; blank lines are not allowed
// inside the data (they would be records with one empty field) and are reported.
CsvParse ParseCsv(const std::string& text);

// One field, quoted only when it must be (comma, quote, line break, or blanks at either end).
std::string CsvField(const std::string& text);

// Fields joined with commas, ended by LF.
std::string CsvLine(const CsvRecord& fields);

}  // namespace configdb
