/*
 * Converts between CSV text and the ParmNames table. Reading parses the CSV, checks the header
 * against the table's column list, first name by name and then by count, and turns each field into
 * a typed value by its column's type. Writing turns each value back into text, using the shortest
 * exact form for doubles. Reading stops at the first mismatch, with a message naming the record
 * and column.
 */
#include "tool/config_builder/parmnames_csv.h"

#include <charconv>
#include <cmath>

#include "tool/config_builder/csv.h"
#include "tool/model/config_database/parmnames_layout.h"

namespace configdb {

namespace {

CsvTable Failure(std::string error) {
  CsvTable result;
  result.error = std::move(error);
  return result;
}

std::string NumberText(double value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  // Shortest round-trip text, so 0.1 is written as "0.1" and reads back as the same double. A
  // to_chars failure gives an empty string.
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

std::string ValueText(const jet::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* whole = std::get_if<std::int64_t>(&value)) return std::to_string(*whole);
  if (const auto* real = std::get_if<double>(&value)) return NumberText(*real);
  // Any other alternative of the value, such as a null, becomes an empty field.
  return "";
}

// Converts one CSV field into `value` (null on entry); false when it is no number of the right kind.
// An empty number field stays null.
bool FieldValue(const jet::Column& column, const std::string& text, jet::Value& value) {
  if (column.type == jet::ColumnType::Text) {
    value = text;
    return true;
  }
  // value is left as it came in, the null the caller supplies.
  if (text.empty()) return true;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (column.type == jet::ColumnType::Double) {
    double real = 0.0;
    const auto [end, ec] = std::from_chars(first, last, real);
    // value is set before the check, but a false return ends the whole read, so a partly parsed
    // number is never kept. Example: "1.5e" parses "1.5", but end is not last, so it is refused.
    value = real;
    return ec == std::errc() && end == last && std::isfinite(real);
  }
  // Whole-number columns: "12" gives 12, while "12.0" stops at the dot and is refused.
  std::int64_t whole = 0;
  const auto [end, ec] = std::from_chars(first, last, whole);
  value = whole;
  return ec == std::errc() && end == last;
}

}  // namespace

CsvTable ParmNamesFromCsv(const std::string& csvText) {
  CsvParse parsed = ParseCsv(csvText);
  if (!parsed.ok) return Failure(parsed.error);
  if (parsed.records.empty()) return Failure("line 1: the header line is missing");

  CsvTable result;
  result.table.name = kTableName;
  result.table.columns = ParmNamesColumns();
  const auto& columns = result.table.columns;
  const CsvRecord& header = parsed.records.front();
  // Names are checked by position first, so a missing or renamed column is reported at its first
  // misplaced field. The count check below then catches only extra fields at the end.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string found = i < header.size() ? header[i] : "(nothing)";
    if (found != columns[i].name) {
      return Failure("header, field " + std::to_string(i + 1) + ": \"" + columns[i].name + "\" expected, \"" + found +
                     "\" found");
    }
  }
  if (header.size() != columns.size()) {
    return Failure("header: " + std::to_string(header.size()) + " fields, " + std::to_string(columns.size()) +
                   " expected");
  }
  // r counts from the header, so record 1 is the first data record. It is not the file line when
  // quoted fields span several lines.
  for (std::size_t r = 1; r < parsed.records.size(); ++r) {
    const CsvRecord& fields = parsed.records[r];
    const std::string where = "record " + std::to_string(r);
    if (fields.size() != columns.size()) {
      return Failure(where + ": " + std::to_string(fields.size()) + " fields, " + std::to_string(columns.size()) +
                     " expected");
    }
    // Default-constructed values, which are the null that FieldValue expects on entry.
    std::vector<jet::Value> row(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (!FieldValue(columns[c], fields[c], row[c])) {
        return Failure(where + ", column \"" + columns[c].name + "\": \"" + fields[c] + "\" is no " +
                       (columns[c].type == jet::ColumnType::Double ? "number" : "whole number"));
      }
    }
    result.table.rows.push_back(std::move(row));
  }
  result.ok = true;
  return result;
}

std::string TableToCsv(const TableContents& table) {
  CsvRecord header;
  for (const jet::Column& column : table.columns) header.push_back(column.name);
  // Unlike reading, nothing is checked against ParmNames here, so any table's columns are written.
  std::string out = CsvLine(header);
  for (const auto& row : table.rows) {
    CsvRecord fields;
    for (const jet::Value& value : row) fields.push_back(ValueText(value));
    out += CsvLine(fields);
  }
  return out;
}

}  // namespace configdb
