/*
 * Parses and writes CSV. The parser makes one pass over the characters, with flags for being
 * inside quotes, having closed a quoted field and having begun a field. It collects fields into
 * records and stops at the first problem, reporting its line. The writer quotes a field only when
 * it must, doubling any quotes inside it.
 */
#include "tool/config_builder/csv.h"

namespace configdb {

namespace {

CsvParse Failure(std::size_t line, const std::string& what) {
  CsvParse result;
  result.error = "line " + std::to_string(line) + ": " + what;
  return result;
}

}  // namespace

CsvParse ParseCsv(const std::string& text) {
  CsvParse result;
  CsvRecord record;
  std::string field;
  std::size_t line = 1;
  // The line where the current record began, so an unclosed quote is reported at its record's
  // start and not at the end of the text.
  std::size_t recordLine = 1;
  bool quoted = false;      // inside a quoted field
  bool wasQuoted = false;   // the current field was quoted (only a separator may follow)
  bool fieldStarted = false;

  const auto endRecord = [&]() -> bool {
    record.push_back(std::move(field));
    field.clear();
    // One empty, unquoted field means a blank line. A line holding only "" is a record with one
    // empty field and is kept.
    const bool blank = record.size() == 1 && record[0].empty() && !wasQuoted;
    wasQuoted = false;
    fieldStarted = false;
    if (blank) return false;
    result.records.push_back(std::move(record));
    record.clear();
    return true;
  };

  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        // A doubled quote inside quotes is one literal quote: "a""b" gives a"b.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        // Line breaks inside quotes stay in the field but are still counted, so later errors name
        // the right line.
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    if (c == '"') {
      if (fieldStarted) return Failure(line, "a quote inside an unquoted field");
      quoted = true;
      wasQuoted = true;
      fieldStarted = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      wasQuoted = false;
      fieldStarted = false;
    } else if (c == '\n' || c == '\r') {
      // A CR must be followed by LF; skipping the LF makes CR LF count as one break.
      if (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) return Failure(line, "a lone carriage return");
      if (c == '\r') ++i;
      if (!endRecord()) return Failure(line, "a blank line");
      ++line;
      recordLine = line;
    } else {
      if (wasQuoted) return Failure(line, "text after a closing quote");
      field += c;
      fieldStarted = true;
    }
  }
  if (quoted) return Failure(recordLine, "a quoted field is not closed");
  // A last record without a final line break is still kept. After a final break nothing is
  // pending, and this step is skipped.
  if (fieldStarted || !record.empty()) endRecord();
  result.ok = true;
  return result;
}

std::string CsvField(const std::string& text) {
  const bool needsQuotes = text.find_first_of(",\"\r\n") != std::string::npos ||
                           (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!needsQuotes) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string CsvLine(const CsvRecord& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    out += CsvField(fields[i]);
  }
  out += '\n';
  return out;
}

}  // namespace configdb
